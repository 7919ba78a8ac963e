#pragma once
// Discs whose edge looks blurred by a Gaussian, drawn without a blur filter.
//
//     SoftDisc::draw(canvas, paint, p, 0xCCFFFFFF, 12, 4);     // one disc, a cached gradient
//     if (batch.begin(canvas, paint)) {                        // many, from one shared atlas
//         for (…) batch.add(p, radius, sigma, 0xFFB8DCFF);
//         batch.flush();
//     }
//
// Softness s is sigma / radius; a disc reaches radius × (1 + 3s). `SoftDisc` samples the exact
// profile of a blurred disc (`covered`) into a radial gradient per opaque colour and softness level
// (a twentieth of the radius, up to four radii), kept for the process. `SoftDiscBatch` stamps discs
// from the atlas "soft-disc-atlas" (41 white discs of softness 0 to 1 in 64 px cells) as grid meshes
// tinted by vertex colours (grid 4: 16 vertices per disc, so `colorAt` can shade across a disc;
// grid 2: 4). A colour that changes only with height (`levelRows`) needs each of the grid's rows
// at its two ends alone: 8 vertices and 6 triangles a disc on grid 4 for the same pixels, as a
// colour linear along each cell's height is the same from any of its triangles. Until the atlas is
// ready `begin` answers false and adds are ignored. On a raster canvas that only scales and moves,
// a src-over batch on level rows lays its discs' pixels by hand (each sampled from the atlas's alpha,
// which stands for its white texels' channels, and blended as its triangles would be, within a
// rounding step), skipping the triangles' setup; it draws as vertices anywhere else (recordings,
// turned canvases). The atlas's alphas are kept once for the process. One flush draws
// up to 4,095 discs; the batch flushes by itself before that. `SoftDisc` runs on any thread (its
// gradients are shared under a lock); a batch is its owner's alone.

#include <QPointF>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

class GlowPixels;
class ShaderImage;

class SoftDisc {
public:
    // Coverage of a unit disc blurred with softness s at distance d (in radii) from its centre.
    static double covered(double d, double s);
    // The softness level of a draw: round(sigma / radius × 20) within 0..80.
    static int levelOf(double radius, double sigma);
    // The disc gradient of `color` at softness s over the unit circle.
    static std::shared_ptr<const canvas::Shader> gradientOf(canvas::Color color, double s,
                                                            QPointF centre = {}, double radius = 1);
    // The cached shader of (opaque colour, level).
    static const std::shared_ptr<const canvas::Shader>& shaderOf(canvas::Color color, int level);

    // Nothing when the colour's alpha ≤ 0.004 or radius ≤ 0; `stretch` scales vertically only.
    static void draw(canvas::Canvas& canvas, canvas::Paint& paint, QPointF centre, canvas::Color color,
                     double radius, double sigma, double stretch = 1);
};

class SoftDiscBatch {
public:
    static constexpr int kMaxDiscs = 4095;
    using ColorAt = std::function<std::int32_t(double x, double y)>;

    SoftDiscBatch();

    // The shared atlas; null while it is made or after it failed.
    static std::shared_ptr<const ShaderImage> atlas();
    // Paints the atlas (512 × 384) onto `canvas`.
    static void paintAtlas(canvas::Canvas& canvas);

    // `grid` 4 or 2; `levelRows`: the colours of the discs added change only with y. True when the
    // atlas is ready.
    bool begin(canvas::Canvas& canvas, const canvas::Paint& paint, int grid = 4, bool levelRows = false);
    // `colorAt`, when given, wins over `argb`.
    void add(QPointF centre, double radius, double sigma, std::int32_t argb = 0, const ColorAt& colorAt = {});
    void flush();

    int count() const { return count_; }

private:
    void room(int discs);
    // Level rows on a raster canvas that only scales and moves, with src-over: the discs' pixels laid
    // by hand, each sampled and blended as the vertex batch's triangles lay it; false elsewhere.
    bool flushOnPixels();

    // The atlas's discs are white: a texel's alpha byte stands for all its channels.
    struct Alphas;
    static std::shared_ptr<const Alphas> alphasOf(const std::shared_ptr<const ShaderImage>& atlas);

    std::shared_ptr<const ShaderImage> atlas_;
    std::shared_ptr<const Alphas> alphas_;
    // Per column of the disc being laid: its two texel columns and the weight of the second.
    std::vector<std::int32_t> columns0_;
    std::vector<std::int32_t> columns1_;
    std::vector<float> columnWeights_;
    std::shared_ptr<const ShaderImage> boundAtlas_;
    canvas::Canvas* canvas_ = nullptr;
    canvas::Paint beginPaint_;
    int count_ = 0;
    int grid_ = 4;
    int columns_ = 4;  // vertices across a disc: the grid's, or 2 for level rows
    std::vector<float> positions_;
    std::vector<float> textureCoordinates_;
    std::vector<std::int32_t> colors_;
    std::vector<std::uint16_t> grid4_;
    std::vector<std::uint16_t> grid2_;
    std::vector<std::uint16_t> level4_;
    canvas::Paint paint_;
};

// `SoftDisc::draw` for many discs whose opacity changes every frame, blended by hand into one image
// over the painted size's device pixels (`GlowPixels`: 4 bytes a pixel, kept) and laid in one draw,
// within a rounding step of drawing each: their gradients are not made again for every new opacity.
// Discs added between `begin` and `lay` are laid together, so nothing may be drawn between them that
// a later disc would cover. One object per painter and thread.
//
//     if (discs.begin(canvas, size, paint.blendMode)) { if (!discs.add(…)) SoftDisc::draw(…); …;
//     discs.lay(canvas); }
class SoftDiscPixels {
public:
    SoftDiscPixels();
    ~SoftDiscPixels();

    // False where the canvas is no raster canvas that only scales and moves, or `mode` is neither
    // SrcOver nor Plus (draw the discs on it then).
    bool begin(canvas::Canvas& canvas, QSizeF size, canvas::BlendMode mode);
    // True when the disc was taken (or draws nothing); false for one whose reach is under three device
    // pixels, whose few edge pixels the engine's outline shapes: draw that one with `SoftDisc::draw`.
    bool add(QPointF centre, canvas::Color color, double radius, double sigma, double stretch = 1);
    void lay(canvas::Canvas& canvas);

private:
    std::unique_ptr<GlowPixels> pixels_;
};

}  // namespace zt::cosmetics
