#pragma once
// The crescent border ("border.crescent"): a pale golden crescent moon with craters wrapping the
// avatar's lower and left edge over a soft blue glow, with two or three small golden stars hanging on
// threads from its lower right horn. The stars swing like pendulums (longer threads more slowly),
// now and then one of them flares, and together they turn off worn headwear.
//
// The moon and its glow are still pictures ("crescent:" + r, "crescent-glow:" + r) shared by every
// crescent border at that radius; only the stars are drawn live. Small (thicker moon, two stars, no
// small craters) below radius 30. UI thread only.

#include <memory>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/glow_batch.h"

namespace zt::cosmetics {

class StillArt;

class CrescentBorder final : public SetBorder {
public:
    struct Star {
        double angle = 0;   // picks the thread's anchor on the moon
        double length = 0;  // thread length, in units of r
        double size = 0;    // in units of r
        double amplitude = 0;
        double phase = 0;
    };

    CrescentBorder();

    double stillTime() const override { return 1.4; }

    bool small() const { return small_; }
    double inner() const { return inner_; }
    double thick() const { return thick_; }
    double outerR() const { return outerR_; }
    QPointF outerC() const { return outerC_; }
    const std::vector<Star>& stars() const { return stars_; }
    const std::shared_ptr<const StillArt>& moon() const { return moon_; }
    const std::shared_ptr<const StillArt>& halo() const { return halo_; }

    // The moon's outline: the outer circle from horn to horn round the lower left, then back along
    // the inner circle.
    canvas::Path crescent() const;
    // The point a quarter ring width inside the moon's convex edge along `angle`, from the centre.
    QPointF anchor(double angle) const;
    // The turn all stars take off the lent head room (0 without one).
    double starTurn() const;
    // Star i's flare at t: sin² over 0.7 s in the 4.7 s windows that pick it, else 0.
    static double flareAt(int i, double t);
    // The swing of a star at t.
    static double swingAt(const Star& star, double t);

    void paintMoon(canvas::Canvas& canvas) const;

protected:
    void build(const RingMetrics& m) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void ornaments(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    bool small_ = false;
    double inner_ = 0;
    double thick_ = 0;
    double outerR_ = 0;
    QPointF outerC_;
    std::vector<Star> stars_;
    std::shared_ptr<const StillArt> moon_;
    std::shared_ptr<const StillArt> halo_;
    // The same pictures as drawn at the canvas's scale and place (raster canvases).
    StillLayer moonLayer_;
    StillLayer haloLayer_;
    canvas::Paint threadPaint_;
    canvas::Paint starPaint_;
    canvas::Paint starOutlinePaint_;
    canvas::Paint lightPaint_;
    canvas::Paint layerPaint_;
    GlowRamp glowRamp_;
};

}  // namespace zt::cosmetics
