#pragma once
// One flapping bat: a dark body with ears and feet, two membrane wings with finger bones, a violet
// rim light and a soft violet glow, and two small red eyes when it is big enough. The shapes are
// the rig `BatShape` (class-wide paths made on first use: the body and six wing frames from spread
// to folded); the painter has no time of its own, callers animate it through `draw`. A painter
// told to compose its rims fills the wing rims wider than a device pixel by hand on a raster
// canvas, from their outlines kept per width and frame (the last 12 widths), each laid in one draw.
// A painter told to compose the whole bat lays all of it by hand into one image there instead (its
// glow a ramp looked up per pixel, its shapes and strokes through a `cat::Ink`) where a lent clip
// leaves it whole; one the clip's edge crosses is drawn under the canvas's clip but for its glow, laid by
// hand under the lent clip first.
//
//     BatPainter bat;                                        // one per cosmetic, any number of bats
//     bat.draw(canvas, centre, 9, -0.2, 12 * t, 1, 0.15, 0.3);
//
// UI thread only.

#include <QPointF>
#include <QRectF>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/cosmetics/glow_batch.h"
#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

class BatShape {
public:
    static const canvas::Path& body();
    // Frame i (0 spread .. 5 most folded) of the right wing and of its bones.
    static const canvas::Path& wing(int frame);
    static const canvas::Path& bones(int frame);
    // The pose at a wing-beat phase: lift = sin(phase), frame = round(5·max(0, cos(phase))).
    static std::pair<double, int> beat(double phase);
};

class FlatShape;
class PassPixels;
namespace cat {
class Ink;
}

class BatPainter {
public:
    BatPainter();
    ~BatPainter();
    BatPainter(BatPainter&&) noexcept;
    BatPainter& operator=(BatPainter&&) noexcept;

    // The wing rims wider than a device pixel filled per pixel from their outlines (within a few
    // levels of the engine's strokes) on a raster canvas that only moves and scales; off (the
    // default), or on any other canvas, they are stroked.
    void setComposedRims(bool composed) { composedRims_ = composed; }
    // The whole bat composed by hand (within a few levels of drawing it) on a raster canvas that only
    // moves and scales and whose clip, and the lent `clip` of `draw`, leave the bat whole; off (the
    // default), or elsewhere, it is drawn through the canvas.
    void setComposed(bool composed) { composed_ = composed; }
    // A composing painter asks the clip to leave whole only the bounds of the bat's pose (its glow,
    // wings, bones and body as they stand, with their strokes and a pixel of edge) instead of the
    // square of its widest reach, so a bat beside the clip's edge is composed too; off by default.
    void setFitted(bool fitted) { fitted_ = fitted; }
    // The bounds `draw` fills at a pose, its glow's included (fitted).
    static QRectF poseBounds(QPointF centre, double size, double angle, double phase);

    // Nothing when alpha ≤ 0.01 or size ≤ 0.3. The spread wings span about 1.96·size; the head is
    // up at angle 0 and the glow reaches 1.42·size along the angle. `clip`, when given, cuts the bat
    // as a clip to it moved by `clipOffset` would.
    void draw(canvas::Canvas& canvas, QPointF centre, double size, double angle, double phase, double alpha,
              double glow = 0.42, double rim = 0.8, const canvas::Path* clip = nullptr,
              QPointF clipOffset = QPointF());

private:
    // The outlines of one rim width, by wing frame, made on first use.
    struct Rims {
        double width = 0;
        std::array<std::unique_ptr<FlatShape>, 6> frames;
    };
    // The rim of wing `frame` under the canvas's transform, composed; false (nothing drawn) where it
    // is to be stroked instead.
    bool composeRim(canvas::Canvas& canvas, int frame);
    // The glow at `strength` alone laid by hand, cut by `clip` moved by `clipOffset` (when given) as a
    // clip on the canvas would cut it; false (nothing drawn) where the canvas cannot take it.
    bool glowByHand(canvas::Canvas& canvas, const QRectF& square, QPointF centre, double size, double angle,
                    double strength, const canvas::Path* clip, QPointF clipOffset);
    // The wings, bones, body and eyes under the canvas's units (the glow drawn before them).
    void shapes(canvas::Canvas& canvas, QPointF centre, double size, double angle, double phase, double alpha,
                double rim, bool composedRims);
    // The bat, all of it within `square`, composed by hand; false (nothing drawn) where the canvas
    // cannot take it.
    bool drawByHand(canvas::Canvas& canvas, const QRectF& square, QPointF centre, double size, double angle,
                    double phase, double alpha, double glow, double rim);

    canvas::Paint wingPaint_;
    canvas::Paint bodyPaint_;
    canvas::Paint bonePaint_;
    canvas::Paint rimPaint_;
    canvas::Paint glowPaint_;
    canvas::Paint eyePaint_;
    GlowRamp ramp_;
    bool composedRims_ = false;
    bool composed_ = false;
    bool fitted_ = false;
    std::unique_ptr<PassPixels> pass_;
    std::unique_ptr<cat::Ink> ink_;
    std::shared_ptr<const canvas::Shader> inkWing_;  // the wing shader as the ink knows it
    std::array<quint32, 1024> glowRamp_{};           // the glow's ramp at its opacity
    std::vector<Rims> rims_;                         // the most recently drawn width last
};

}  // namespace zt::cosmetics
