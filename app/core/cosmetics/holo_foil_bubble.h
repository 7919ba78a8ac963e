#pragma once
// The holo-foil bubble ("bubble.holofoil", still time 1.5): a band of holographic foil just inside
// the bubble's edge, a saturated rainbow foil drifting right at 8 px/s under a translucent film
// drifting left at 5.6 px/s, framed by a fine outer and inner line (moving back), and two prism
// glints that flare in turn at the top-right and bottom-left corners (moving front). It keeps no
// layout: the three rounded rectangles come from the shape on every frame, and the drift wraps at
// each pattern's own period, so the motion loops seamlessly. UI thread only.

#include <QPointF>
#include <array>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/sparkle_batch.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

class HoloFoilBubble final : public BubbleArt {
public:
    struct GlintSpot {
        QPointF at;
        double phase;
    };
    // The horizontal shifts after which the foil's and the film's bands repeat exactly.
    static constexpr double kFoilPeriod = 25504.0 / 148;
    static constexpr double kFilmPeriod = 14400.0 / 72;

    HoloFoilBubble();

    double stillTime() const override { return 1.5; }
    void paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // The middles of the top-right and bottom-left corner arcs moved 1.75 inward along the diagonal,
    // with phases 0 and 0.5.
    static std::array<GlintSpot, 2> glintsOn(const BubbleShape& shape);
    // The foil's and the film's shifts along x at t.
    static double foilShift(double t);
    static double filmShift(double t);
    // The inner line's colour for the bubble's lightness.
    static canvas::Color innerLineColour(const BubbleShape& shape);

    // The foil band and its lines composed from their coverages (raster canvases), for tests.
    const CoverageStack& stack() const { return stack_; }

private:
    bool paintComposed(canvas::Canvas& canvas, const BubbleShape& shape, double t);

    canvas::Paint foilPaint_;
    canvas::Paint filmPaint_;
    canvas::Paint edgeLine_;
    canvas::Paint innerLine_;
    PrismGlints glints_;
    CoverageStack stack_;
};

}  // namespace zt::cosmetics
