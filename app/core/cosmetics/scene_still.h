#pragma once
// A part of a profile scene that does not move (a moon with its halo, a sky band), baked once into an
// image at the device pixels and sub-pixel place of the canvas it lands on, then drawn each frame as
// one image copy whose pixels are those the vector drawing makes there (up to the rounding of laying
// one finished picture over the frame instead of its draws one by one).
//
//     moon_.draw(canvas, QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)), [&](canvas::Canvas& c) {
//         … draws the moon round `centre`, inside the bounds …
//     });
//     moon_.reset();   // when what it draws changes (the card's scale, the surface's darkness)
//
// A still whose strength changes from frame to frame (a breathing haze) is baked at full strength and
// laid with the frame's opacity and blend mode: within a rounding step of drawing it at that opacity.
//
//     haze_.draw(canvas, rect, a, BlendMode::Plus, [&](canvas::Canvas& c, double opacity) { … });
//
// A soft still that moves (a lantern's glow) is baked once for the size of its bounds, with their
// corner on a device pixel's corner, and laid at the frame's opacity with that corner on the device
// pixel corner nearest to where it lies now: within half a device pixel of its place, which leaves a
// picture that changes by little more than a byte over a pixel looking as drawn there.
//
//     glow_.drawNear(canvas, QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)), a, mode, …);
//
// The picture must be a function of the bounds alone between resets; a new bounds rectangle, device
// scale or sub-pixel place bakes again. A canvas that is not a raster canvas, turns, skews or scales
// unevenly, or bounds over 2,048 device pixels a side, get the vector drawing. One owner (a scene
// object) uses it at a time.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <functional>

#include "libs/canvas/paint.h"

namespace zt::canvas {
class Canvas;
}

namespace zt::cosmetics {

class SceneStill {
public:
    static constexpr int kMaxSide = 2048;

    void draw(canvas::Canvas& canvas, const QRectF& bounds,
              const std::function<void(canvas::Canvas&)>& paint);
    // The picture `paint` draws at opacity 1 laid at `opacity` in `mode`; where the vector drawing is
    // used instead, `paint` is handed the frame's opacity.
    void draw(canvas::Canvas& canvas, const QRectF& bounds, double opacity, canvas::BlendMode mode,
              const std::function<void(canvas::Canvas&, double)>& paint);
    // As `draw` with an opacity, for a picture that is the same round the bounds wherever they lie
    // (drawn relative to their corner): a new place lays the kept image again, a new size or device
    // scale bakes again.
    void drawNear(canvas::Canvas& canvas, const QRectF& bounds, double opacity, canvas::BlendMode mode,
                  const std::function<void(canvas::Canvas&, double)>& paint);
    void reset() { image_ = QImage(); }
    qsizetype bytes() const { return image_.sizeInBytes(); }

    // How often the picture was baked (tests).
    int bakes() const { return bakes_; }
    bool baked() const { return !image_.isNull(); }

private:
    // The baked picture laid with `lay`; false where the canvas gets the vector drawing.
    bool drawBaked(canvas::Canvas& canvas, const QRectF& bounds, const canvas::Paint& lay,
                   const std::function<void(canvas::Canvas&)>& paint);
    bool drawBakedNear(canvas::Canvas& canvas, const QRectF& bounds, const canvas::Paint& lay,
                       const std::function<void(canvas::Canvas&)>& paint);

    QImage image_;
    QRectF bounds_;
    double scale_ = 0;
    QPointF phase_;  // the bounds' local origin from the image's top-left corner, device pixels
    int bakes_ = 0;
    canvas::Paint blit_;
    canvas::Paint laid_;
};

}  // namespace zt::cosmetics
