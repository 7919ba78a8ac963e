#pragma once
// The kit of the third card-frame file (the frames that keep their geometry in a `Built` key and bake
// their still art with `Bake`): the band bake that falls back to one snapped whole-card image when
// any two strips would meet, the layout key with a copy of the keep-clear rects, a rim walker that
// gives the inward normal, the keep-clear clip and the alpha helper. The frames of this file join the
// registry with their own issues.
//
//     if (built_.stale(shape)) {
//         bake_.bake(shape, [&](canvas::Canvas& c) { paintStill(c, shape); }, 64 * s + 2, 16 * s + 2);
//     }
//     bake_.draw(canvas);
//
// UI thread only.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "core/cosmetics/card_frames_b.h"

namespace zt::cosmetics::frames_c {

using frames_b::inClear;
using frames_b::record;

// The band baker of this file: one whole-card image, snapped, as soon as the top and bottom or the
// two side strips would meet.
class Bake : public BandBaker {
public:
    Bake() : BandBaker(Whole::anyBandsMeet) {}
};

// The layout key: size, radius, surface and a copy of the keep-clear rects.
using Built = frames_b::CardLayoutKey;

// An arc-length walker round a card's rounded rectangle (as `frames_b::Rim`), with the unit inward
// normal and the nearest position sampled every 0.5 px.
class Rim {
public:
    explicit Rim(const canvas::RRect& rrect) : rim_(rrect) { length = rim_.length; }

    double length = 0;

    canvas::Tangent tangentAt(double d) const { return rim_.tangentAt(d); }
    QPointF at(double d) const { return rim_.at(d); }
    QPointF inward(double d) const;
    double nearest(QPointF point) const { return rim_.nearest(point, 0.5); }

private:
    frames_b::Rim rim_;
};

// The card grown by 14 px less the union of the ovals of the keep-clear rects grown by `pad`; none
// without keep-clear rects (the frames then skip the clip).
std::optional<canvas::Path> clearPath(const CardShape& shape, double pad);
// Whether `bounds` (card coordinates) comes within a pixel of where `clearPath(shape, pad)` is not
// fully open (false without keep-clear rects). A drawing that does not is the same with the clip as
// without, and a frame may leave the clip (a rasterisation of the whole card) out.
bool nearClear(const CardShape& shape, double pad, const QRectF& bounds);

// The colour with its alpha multiplied by k, within 0..1.
canvas::Color a(canvas::Color colour, double k);

}  // namespace zt::cosmetics::frames_c
