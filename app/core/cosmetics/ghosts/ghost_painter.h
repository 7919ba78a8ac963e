#pragma once
// One small floating ghost: a glowing sheet with a round head, two stubby arms, a scalloped hem and
// a face with cheeks, blinking eyes and a little mouth. The painter has no time of its own: callers
// animate it through `draw` (its `time` drives the arm wave and the hem ripple), and one instance
// draws any number of ghosts.
//
//     GhostPainter ghost;
//     ghost.draw(canvas, at, 9, blink, 0.1 * sin(t), look, 1, 3.2 * t, turn, wave);
//
// The unit space has the head, a circle of radius 1, about (0, −0.4); the hem reaches about y 1.05
// and the arms x ±1.33. The glow is a gradient fill, not a blur; the canvas is left as found. On a
// raster canvas that only moves and scales, with no clip cutting into the ghost, its pieces (a glow,
// a turned body of curves and its outline, a face of ovals: each a set-up and, turned, a fill handed
// to the raster engine's threads) are composed by hand into one image laid once (`PassPixels`),
// within a few levels of drawing them. One instance is drawn by one thread at a time.

#include <QPointF>
#include <array>

#include "core/cosmetics/bubble_pixels.h"
#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

class GhostPainter {
public:
    GhostPainter();

    // Nothing when size < 0.5 or alpha ≤ 0.01. `blink` and `wave` are clamped to 0..1; `lean` turns
    // the ghost (its hem trails by −0.5 lean); `look` −1..1 moves the face sideways; `turn` spins it
    // about its vertical axis in turns (0.5 shows the back).
    // `clip`, when given, cuts the ghost as a clip to it moved by `clipOffset` would.
    void draw(canvas::Canvas& canvas, QPointF centre, double size, double blink, double lean, double look,
              double alpha, double time, double turn, double wave, const canvas::Path* clip = nullptr,
              QPointF clipOffset = QPointF());

    // The body outline (unit space, before the side-on squeeze).
    static canvas::Path body(double lean, double time, double wave);

private:
    // The ghost composed by hand; false (nothing drawn) where the canvas cannot take it.
    bool drawByHand(canvas::Canvas& canvas, QPointF centre, double size, double blink, double lean,
                    double look, double alpha, double time, double turn, double wave,
                    const canvas::Path* clip, QPointF clipOffset);

    canvas::Paint bodyPaint_;
    canvas::Paint outlinePaint_;
    canvas::Paint facePaint_;
    canvas::Paint glowPaint_;
    PassPixels pass_;
    std::array<quint32, CoverageStack::kRamp> glowRamp_{};
    canvas::Path oval_;  // a face oval, scratch
};

}  // namespace zt::cosmetics
