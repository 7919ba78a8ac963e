#pragma once
// "profile.datastream": streams of green glyphs falling down the card in a fixed grid of cells, each
// led by a bright head with a soft glow and followed by a fading trail, the glyphs flickering from one
// symbol to another. A back layer of small dim glyphs (two streams) and a front layer of larger ones
// (three) give depth.
//
//     DataStreamScene scene;                   // normally via profileEffectArtFor
//     scene.paint(canvas, size, t);
//
// Every glyph comes from one 448 × 380 atlas of white strokes, drawn once per process at the first
// frame any data-stream scene paints and never released; all glyphs of a frame go to the canvas in one
// sprite-atlas draw tinted under modulate. A cell's symbol depends only on its cell number and t, so
// the same cell shows the same sequence whichever stream passes over it. UI thread only.

#include <QImage>
#include <vector>

#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/scene_art.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

class DataStreamScene final : public SceneArt {
public:
    static constexpr int kGlyphs = 39;
    static constexpr int kCellWidth = 56;
    static constexpr int kCellHeight = 76;

    DataStreamScene();
    double stillTime() const override { return 194.5; }
    bool needsLayer() const override { return true; }
    bool behindContent() const override { return true; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    // The shared glyph atlas (made on first use).
    static const QImage& atlas();
    // Draws the 39 glyphs and rasterises them at once into a new 448 × 380 image.
    static QImage paintAtlas();
    // How often an atlas has been painted in this process.
    static int atlasesPainted();
    // The symbol of grid cell `cell` at flicker step `step`.
    static int symbolOf(int cell, std::int64_t step);
    // The sprites of the last frame.
    int spriteCount() const { return count_; }
    int spriteCapacity() const { return int(colours_.size()); }

private:
    void add(double x, double y, double size, int glyph, canvas::Color colour);

    canvas::Paint atlasPaint_;
    canvas::Paint glowPaint_;
    GlowRamp ramp_;
    std::vector<float> transforms_;
    std::vector<float> rects_;
    std::vector<qint32> colours_;
    int count_ = 0;
};

}  // namespace zt::cosmetics
