#pragma once
// Soft-edged four-point stars in one vertex batch, and the prism glints built on them.
//
//     SparkleBatch sparkles;                         // once per painter
//     sparkles.add(p, angle, size, 0xFFFFFFFF, 0.5); // in a paint pass
//     sparkles.flush(canvas);                        // one draw for the whole pass
//
// A sparkle is 65 vertices (the centre, an inner ring and a transparent feather ring round the
// `unitSparkle` outline), so the soft edge comes from the vertex colours alone: no blur, no texture.
// A sparkle smaller than five feathers is drawn at that size and dimmed by (size / drawn size)². At
// most 1,000 sparkles wait for one flush; further adds are dropped. Sparkles always composite
// source-over. On a raster canvas under a plain scale and shift a flush lays them by hand, each pixel
// taking what its one triangle of the mesh gives it (within a level of the rasterised mesh), without a
// triangle's set-up for each of a sparkle's 96; anywhere else the batch is one vertex draw.
// `PrismGlints` draws each glint's pale halo at once and queues two sparkles (a wider blue one under a
// white one), so every halo of a pass lies under every sparkle. UI thread only.

#include <QPointF>
#include <QRectF>
#include <array>
#include <cstdint>
#include <vector>

#include "libs/canvas/canvas.h"
#include "libs/canvas/pixel_lanes.h"

namespace zt::cosmetics {

class SparkleBatch {
public:
    static constexpr int kMaxSparkles = 1000;
    static constexpr int kVertices = 65;
    static constexpr int kIndices = 288;

    SparkleBatch();

    // `size`: centre to tip; `feather`: the soft edge's width, logical pixels.
    void add(QPointF centre, double angle, double size, canvas::Color color, double feather);
    void flush(canvas::Canvas& canvas);

    int count() const { return count_; }

    // The 32 outline points of the unit sparkle and their outward normals.
    static const std::array<QPointF, 32>& outline();
    static const std::array<QPointF, 32>& normals();

private:
    // The most quads of the band that reach over one wedge between two rays from the centre (at the
    // tips, where the wedges are narrow, the outer ring's corners lie up to three wedges on).
    static constexpr int kWedgeQuads = 16;

    void room(int sparkles);
    bool layByHand(canvas::Canvas& canvas);

    int count_ = 0;
    std::vector<float> positions_;
    std::vector<std::int32_t> colors_;
    std::vector<std::uint16_t> indices_;
    canvas::Paint paint_;
    // Laid by hand: the vertices on the device and their colours (reused from flush to flush).
    struct Colour {
        canvas::Lanes lanes;  // premultiplied
    };
    // A triangle of the mesh with what finding a point's weights in it needs of its corners b and c
    // (c - b, a - c, twice its area), worked out once per flush rather than once per pixel.
    struct Triangle {
        QPointF b, c, cb, ac;
        double area = 0;
    };
    // A sparkle on the device: from its centre, the rays to the inner ring's corners and the outer
    // ring's corners; per wedge between two rays, the quads of the band over it; the fan's triangle per
    // wedge and the band's two per quad; the farthest outer corner (squared).
    struct Shape {
        QPointF centre;
        QRectF bounds;
        std::array<QPointF, 32> rays;
        std::array<QPointF, 32> outer;
        std::array<std::array<std::int8_t, kWedgeQuads>, 32> quads;
        std::array<int, 32> quadCount;
        std::array<Triangle, 32> fan;
        std::array<std::array<Triangle, 2>, 32> band;
        double farthest = 0;
    };
    std::vector<Colour> premul_;
    std::vector<Shape> shapes_;
};

class PrismGlints {
public:
    PrismGlints();

    // Nothing when alpha < 0.02 or size < 0.3.
    void add(canvas::Canvas& canvas, QPointF centre, double size, double alpha, double angle);
    void flush(canvas::Canvas& canvas);

    const SparkleBatch& sparkles() const { return sparkles_; }

private:
    canvas::Paint glint_;
    SparkleBatch sparkles_;
};

}  // namespace zt::cosmetics
