#pragma once
// Three ring borders carried by their front passes, with simple glows behind the avatar:
// - `GoldBorder` ("border.gold"): a polished gold ring with dark and light rims, a laurel wreath
//   rising up both sides from a ruby at the bottom, and a glint running round; a soft gold glow
//   behind. The wreath's 2 leaf paths and 16 highlight paths are built on the first front pass after
//   the radius changes and reused every frame. On a raster canvas the highlights' coverages are
//   rasterised once per place (as the still images are) and each frame only colours their pixels and
//   lays them as one image per branch, which is the fill the canvas makes as long as no pixel lies
//   under two highlights of a branch (where one does, they are filled through the canvas).
// - `GalaxyBorder` ("border.galaxy"): a turning violet and blue nebula band, wider than the standard
//   ring, strewn with 24 twinkling stars and circled by a comet; three nebula clouds orbit behind.
// - `NeonBorder` ("border.neon"): two tubes, magenta outside and cyan inside, that hum and now and
//   then flicker (never together), with two running lights on the outer tube; their glows behind.
// None has ornaments or movers. What never moves (gold's glow, ring and laurel, the galaxy band's
// edges) and the neon's humming glows and tube cores are painted once per radius and place into
// device-pixel images (`PixelLayer`), the neon's laid at the hum's alpha; so are the galaxy's soft
// clouds, once per quarter of a device pixel they land in. On a raster canvas the galaxy's turning
// band is its coverage drawn in white and coloured pixel by pixel from the shader's table. One object
// is drawn by one thread at a time.

#include <array>
#include <memory>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/borders/ring_pixels.h"

namespace zt::cosmetics {

class GoldBorder final : public Border {
public:
    GoldBorder();
    ~GoldBorder() override;

    double stillTime() const override { return 0.35; }

    const canvas::Path& gemPath() const { return gemPath_; }
    const canvas::Path& gemFacet() const { return gemFacet_; }
    // The built widths: outer rim, inner rim, stems.
    double outerRimWidth() const { return outerRimPaint_.strokeWidth; }
    double innerRimWidth() const { return innerRimPaint_.strokeWidth; }
    double stemWidth() const { return stemPaint_.strokeWidth; }
    // The ruby's twinkle strength at t: sin² of its 2.7 s cycle, 0 while at or below 0.02.
    static double twinkle(double t);
    // How many times the laurel was built (once per radius).
    int laurelBuilds() const { return laurelBuilds_; }
    // Off: the highlights are filled through the canvas on any canvas (for comparisons).
    void setDrawsOnPixels(bool on) { onPixels_ = on; }
    // The places whose highlight coverages are kept (at most `PixelLayer::kPlaces`).
    int highlightPlaces() const { return int(highlightPlaces_.size()); }
    // How many times a branch's highlights were laid from their coverages rather than filled.
    int highlightsLaid() const { return highlightsLaid_; }

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    void ringAndRims(canvas::Canvas& canvas, QPointF centre);
    void branch(canvas::Canvas& canvas, QPointF centre, size_t b);
    void highlights(canvas::Canvas& canvas, QPointF centre, size_t b, double t);
    void buildLaurel();
    struct HighlightPlace;
    // The highlights' coverages where `at` lands, rasterised when the place is new; none where the
    // canvas cannot take them as images.
    HighlightPlace* highlightPlace(const ringpx::DevicePlace& at, QPointF centre);
    // Branch b's highlights coloured for t and laid as one image; false (nothing drawn) where they
    // must be filled through the canvas.
    bool highlightsOnPixels(canvas::Canvas& canvas, HighlightPlace* place, size_t b, double t);

    double glowSigma_ = 0;
    double glintSoftness_ = 0;
    canvas::Paint glowPaint_;
    canvas::Paint ringPaint_;
    canvas::Paint outerRimPaint_;
    canvas::Paint innerRimPaint_;
    canvas::Paint glintPaint_;
    canvas::Paint stemPaint_;
    canvas::Paint sparklePaint_;
    canvas::Paint haloPaint_;
    canvas::Paint leafPaint_;
    canvas::Paint highlightPaint_;
    canvas::Paint gemPaint_;
    canvas::Path gemPath_;
    canvas::Path gemFacet_;
    canvas::Path gemInner_;
    std::array<canvas::Path, 2> leaves_;
    std::array<canvas::Path, 16> highlights_;
    double laurelRadius_ = -1;
    int laurelBuilds_ = 0;
    PixelLayer glowLayer_;
    std::array<PixelLayer, 2> stills_;  // the ring with the first branch; the second branch
    std::vector<std::unique_ptr<HighlightPlace>> highlightPlaces_;  // most recent last
    canvas::Paint highlightBlit_;
    int highlightsLaid_ = 0;
    bool onPixels_ = true;
};

class GalaxyBorder final : public Border {
public:
    GalaxyBorder();

    double stillTime() const override { return 1.0; }

    double bandWidth() const { return bandWidth_; }
    double bandRadius() const { return bandR_; }
    // Off: the band and the clouds are drawn through the canvas on any canvas (for comparisons).
    void setDrawsOnPixels(bool on) { onPixels_ = on; }

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    double bandWidth_ = 0;
    double bandR_ = 0;
    canvas::Paint nebulaPaint_;
    canvas::Paint bandPaint_;
    canvas::Paint edgePaint_;
    canvas::Paint starPaint_;
    canvas::Paint cometPaint_;
    canvas::Paint headPaint_;
    canvas::Paint haloPaint_;
    PixelLayer edges_;
    std::array<PixelLayer, 3> nebulae_;  // the clouds behind, one colour each

    ringpx::SweptRing band_;
    bool onPixels_ = true;
};

class NeonBorder final : public Border {
public:
    NeonBorder();

    double stillTime() const override { return 1.2; }

    // A tube's brightness at t: a hum of 0.72 ± 0.28 (period 1/0.55 s) shifted by `phase`; while t mod
    // 4.7 lies strictly between 3.55 and 3.95 it drops to 0.22 on the 1/26 s steps whose hash is at
    // most 0.45.
    static double lit(double t, double phase);

    double outerR() const { return outerR_; }
    double innerR() const { return innerR_; }

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    double outerR_ = 0;
    double innerR_ = 0;
    double outerSigma_ = 0;
    double innerSigma_ = 0;
    double runnerSoftness_ = 0;
    canvas::Paint outerGlowPaint_;
    canvas::Paint innerGlowPaint_;
    canvas::Paint tubePaint_;
    canvas::Paint corePaint_;
    canvas::Paint runnerPaint_;
    PixelLayer outerGlow_;
    PixelLayer innerGlow_;
    PixelLayer outerCore_;
    PixelLayer innerCore_;
};

}  // namespace zt::cosmetics
