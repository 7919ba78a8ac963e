#pragma once
// One flapping bat: a dark body with ears and feet, two membrane wings with finger bones, a violet
// rim light and a soft violet glow, and two small red eyes when it is big enough. The shapes are
// the rig `BatShape` (class-wide paths made on first use: the body and six wing frames from spread
// to folded); the painter has no time of its own, callers animate it through `draw`.
//
//     BatPainter bat;                                        // one per cosmetic, any number of bats
//     bat.draw(canvas, centre, 9, -0.2, 12 * t, 1, 0.15, 0.3);
//
// UI thread only.

#include <QPointF>
#include <array>
#include <utility>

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

class BatPainter {
public:
    BatPainter();

    // Nothing when alpha ≤ 0.01 or size ≤ 0.3. The spread wings span about 1.96·size; the head is
    // up at angle 0 and the glow reaches 1.42·size along the angle.
    void draw(canvas::Canvas& canvas, QPointF centre, double size, double angle, double phase, double alpha,
              double glow = 0.42, double rim = 0.8);

private:
    canvas::Paint wingPaint_;
    canvas::Paint bodyPaint_;
    canvas::Paint bonePaint_;
    canvas::Paint rimPaint_;
    canvas::Paint glowPaint_;
    canvas::Paint eyePaint_;
    GlowRamp ramp_;
};

}  // namespace zt::cosmetics
