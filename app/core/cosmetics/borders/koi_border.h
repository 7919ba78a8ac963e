#pragma once
// The koi border ("border.koi"): a band of deep teal water round the avatar, twice the ring width,
// in which a white-and-red koi and an orange one swim round in opposite directions (laps of 10.5 s
// and 13.5 s), with slowly turning caustics, spreading ripples, pale rims on both edges, a rocking
// lily pad with a pink flower and a still teal glow behind.
//
// On a raster canvas the still glow and the rims are painted once per place into device-pixel
// images (`PixelLayer`), and the water with its turning caustics is looked up per pixel
// (`SpunRingPixels`); the ripples, the fish and the lily are drawn afresh from t, reusing three paths
// and four 11-number spine buffers for both fish. One object is drawn by one thread at a time.

#include <array>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/borders/spun_ring_pixels.h"

namespace zt::cosmetics {

class KoiBorder final : public Border {
public:
    static constexpr double kWhiteLap = 10.5;
    static constexpr double kOrangeLap = 13.5;

    KoiBorder();

    double stillTime() const override { return 1.1; }

    double inner() const { return in_; }
    double outer() const { return out_; }
    double band() const { return band_; }
    // The angle of a koi's head at t (before its weave): (2π t / lap + 0.25 sin 0.6 t) · direction + phase.
    static double headAngle(double t, double phase, int direction, double lap);

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    void ripples(canvas::Canvas& canvas, QPointF centre, double t);
    void fish(canvas::Canvas& canvas, QPointF centre, canvas::Color colour, bool spotted, double t,
              double phase, int direction, double lap);
    void lily(canvas::Canvas& canvas, QPointF centre, double t);

    double in_ = 0;
    double out_ = 0;
    double mid_ = 0;
    double band_ = 0;
    double causticASoftness_ = 0;
    double causticBSoftness_ = 0;
    double glowReach_ = 0;
    canvas::Paint waterPaint_;
    canvas::Paint causticAPaint_;
    canvas::Paint causticBPaint_;
    canvas::Paint rimPaint_;
    canvas::Paint glowPaint_;
    canvas::Paint bodyPaint_;
    canvas::Paint shadowPaint_;
    canvas::Paint patchPaint_;
    canvas::Paint finPaint_;
    canvas::Paint eyePaint_;
    canvas::Paint ripplePaint_;
    canvas::Paint padPaint_;
    canvas::Paint veinPaint_;
    canvas::Paint flowerPaint_;
    PixelLayer glowLayer_;
    PixelLayer rimLayer_;
    SpunRingPixels water_;
    canvas::Path bodyPath_;
    canvas::Path tailPath_;
    canvas::Path padPath_;
    std::array<double, 11> spineX_{};
    std::array<double, 11> spineY_{};
    std::array<double, 11> normalX_{};
    std::array<double, 11> normalY_{};
};

}  // namespace zt::cosmetics
