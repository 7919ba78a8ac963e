#pragma once
// The aurora border ("border.aurora"): northern lights round the avatar. A thin breathing green line
// marks the ring; on it stands a soft curtain of green-to-violet light whose outer edge waves, and
// over it a fan of fine radial rays whose length and brightness shimmer, with two bright pulses
// running round in opposite directions. Nothing behind the avatar.
//
// The breathing glow and line are painted once per radius and place into device-pixel images
// (`PixelLayer`) and added at the breath's alpha; the curtain (96 columns by 8 to 64 rows) and the
// rays (64 below radius 30, 120 from 30, 14 rows of 4 vertices each) are vertex meshes recomputed
// every frame into storage kept on the painter, reallocated only when their row or ray count
// changes. The ray rows are static tables. On a raster canvas under a plain scale and shift the
// meshes are not handed to the canvas: each pixel's colour is interpolated by hand within the
// mesh's cells as the canvas's triangles interpolate, added into one image kept on the painter (a
// square of about 2 (ring + 4.4 width) device units a side) and laid with one draw; the curtain's
// pixels keep their angle and radius for the last place drawn at (12 bytes a pixel of the
// curtain's band). One object is drawn by one thread at a time.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/borders/ring_pixels.h"
#include "libs/canvas/blend.h"
#include "libs/canvas/pixel_lanes.h"

namespace zt::cosmetics {

class AuroraBorder final : public Border {
public:
    static constexpr int kRayRowCount = 14;
    // The 14 colour rows of a ray: y from 0.06 (just inside the base radius) to −1 (the tip), the
    // colour's alpha × 255 unrounded and its 24-bit RGB.
    struct RayRows {
        std::array<double, 14> y{};
        std::array<double, 14> alpha{};
        std::array<std::uint32_t, 14> rgb{};
    };
    // The curtain's height (about 0.02..0.98) and a third of its steepness at angle θ and time t.
    struct Curtain {
        double height = 0;
        double fold = 0;
    };

    AuroraBorder();

    double stillTime() const override { return 2.0; }

    static const RayRows& rows();
    static Curtain curtain(double theta, double t);

    int rayCount() const { return rayCount_; }
    // The rows of the last curtain drawn and their radii.
    int curtainRows() const { return curtainRows_; }
    const std::vector<double>& rowRadii() const { return rowRadius_; }
    // The feather across a ray for raster scale `ratio` and ray width `width`.
    static double feather(double ratio, double width) { return std::min(0.5 / ratio, width / 4); }
    // Whether frames on a raster canvas have their curtain and rays added by hand into device pixels
    // (the default); off, they are drawn as the canvas's meshes, as on a recording.
    void setDrawsOnPixels(bool on) { onPixels_ = on; }

protected:
    void build(const RingMetrics& m) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    // A ray's angle, brightness (0..1) and length at t.
    struct Ray {
        double u = 0;
        double light = 0;
        double length = 0;
    };
    Ray rayAt(int ray, int count, double t) const;
    // The curtain's rows, and the rows [liveFrom_, liveTo_] that are not clear everywhere.
    void curtainMesh(double base);
    // The colours at t of the curtain's vertices on rows `from` to `to`, and their positions if asked.
    void curtainVertices(double t, double base, int from, int to, bool positions);
    void rayMesh(canvas::Canvas& canvas, QPointF centre, double t, double base, double rayWidth);
    // The curtain and the rays added by hand into `pixels_` and laid with one draw, on a raster canvas
    // under a plain scale and shift; false (nothing drawn) anywhere else.
    bool onPixels(canvas::Canvas& canvas, QPointF centre, double t, double base, double rayWidth);
    // The curtain of the last `curtainMesh` into `pixels_` (which it is the first to write to).
    void layCurtain(const ringpx::DevicePlace& place);
    // One ray from device point `c` along `dir`: its colour rows at `along` (device pixels from `c`,
    // rising), the edges of its feathers at `across`, each row's lit colour.
    void layRay(QPointF c, QPointF dir, const std::array<double, kRayRowCount>& along,
                const std::array<double, 4>& across, const std::array<canvas::Premul, kRayRowCount>& lit);

    int rayCount_ = 0;
    double glowReach_ = 0;
    canvas::Paint layerPaint_;
    PixelLayer glowLayer_;
    PixelLayer lineLayer_;
    canvas::Paint glowPaint_;
    canvas::Paint linePaint_;
    canvas::Paint curtainPaint_;
    canvas::Paint rayPaint_;

    int curtainRows_ = 0;
    std::vector<double> rowRadius_;
    std::vector<double> rowFade_;
    std::vector<std::uint32_t> rowRgb_;
    std::vector<double> rowAlpha_;
    std::vector<float> curtainPositions_;
    std::vector<std::int32_t> curtainColours_;
    std::vector<std::uint16_t> curtainIndices_;

    int builtRays_ = 0;
    std::vector<float> rayPositions_;
    std::vector<std::int32_t> rayColours_;
    std::vector<std::uint16_t> rayIndices_;
    std::vector<std::uint16_t> litIndices_;  // the lit triangles of the mesh being drawn
    double curtainFirst_ = 0;
    double curtainLast_ = 0;
    double curtainTurn_ = 0;
    int liveFrom_ = 0;
    int liveTo_ = 0;
    // The curtain and rays of the frame being drawn, on device pixels (a square of side 2 (ring + 4.4
    // width + 3) device units round the centre).
    ringpx::FramePixels pixels_;
    std::vector<canvas::Lanes> curtainPremul_;  // premultiplied, in the lanes' order
    // The pixels of the place the curtain was last laid at that its rows span.
    struct CurtainPixel {
        int index = 0;     // into the frame's image
        float column = 0;  // the angle in columns, −48..48
        float rho = 0;     // local
    };
    struct CurtainPlace {
        QRect rect;
        QRect frame;  // the frame image's rectangle the indices count in
        QPointF fraction;
        double scale = 0;
        double lo = 0;  // the radii the pixels lie between
        double hi = 0;
        std::vector<CurtainPixel> pixels;
        QRect used;
    };
    CurtainPlace curtainPlace_;
    bool onPixels_ = true;
};

}  // namespace zt::cosmetics
