// The refraction effect (arcs, segments and spans per radius, meshes built once per radius, the
// still frame) and the prism bands (even stops, repeating gradients drawn into pixels).

#include "core/cosmetics/refraction.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "core/cosmetics/prism_light.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;

const QPointF kCentre(100, 100);

// The arc meshes among the drawn batches (the glints come as a batch of their own).
std::vector<canvas::CanvasCall> arcsDrawn(const CallLogCanvas& log, double r) {
    std::vector<canvas::CanvasCall> arcs;
    for (const auto& call : log.named("drawVertices")) {
        if (call.vertexCount == 7 * (RefractionEffect::segmentsFor(r) + 1)) {
            arcs.push_back(call);
        }
    }
    return arcs;
}

TEST(RefractionEffect, ArcsSegmentsAndSpansPerRadius) {
    struct Case {
        double r;
        int arcs;
        int segments;
        double span;
    };
    for (const Case& c :
         {Case{20, 1, 24, 0.95}, Case{30, 1, 34, 1.2}, Case{35.9, 1, 40, 0.95 + 0.5 * 15.9 / 20},
          Case{36, 2, 40, 1.35}, Case{40, 2, 44, 1.45}, Case{80, 2, 44, 1.45}, Case{20.5, 1, 25, 0.9625}}) {
        RefractionEffect effect;
        CallLogCanvas log;
        effect.paintFront(log, kCentre, c.r, 0);
        EXPECT_EQ(RefractionEffect::arcsFor(c.r), c.arcs) << c.r;
        EXPECT_EQ(arcsDrawn(log, c.r).size(), std::size_t(c.arcs)) << c.r;
        EXPECT_EQ(RefractionEffect::segmentsFor(c.r), c.segments) << c.r;
        EXPECT_NEAR(RefractionEffect::spanFor(c.r), c.span, 1e-12) << c.r;
        const auto meshes = arcsDrawn(log, c.r);
        ASSERT_FALSE(meshes.empty());
        EXPECT_EQ(meshes[0].vertexCount, 7 * (c.segments + 1)) << c.r;
        EXPECT_EQ(meshes[0].indexCount, 36 * c.segments) << c.r;
        EXPECT_EQ(meshes[0].vertexMode, canvas::BlendMode::Modulate);
        EXPECT_EQ(meshes[0].color, canvas::Color(0xFFFFFFFF));
    }
}

TEST(RefractionEffect, MeshesAreBuiltOncePerRadius) {
    RefractionEffect effect;
    CallLogCanvas log;
    effect.paintFront(log, kCentre, 24, 0);
    EXPECT_EQ(effect.meshesBuilt(), 12);
    EXPECT_EQ(effect.meshesReleased(), 0);
    effect.paintFront(log, kCentre, 24, 3.7);
    EXPECT_EQ(effect.meshesBuilt(), 12);
    effect.paintFront(log, kCentre, 54, 3.7);
    EXPECT_EQ(effect.meshesBuilt(), 24);
    EXPECT_EQ(effect.meshesReleased(), 12);
    ASSERT_EQ(effect.meshes().size(), 12u);
    // The levels differ only in their alphas: the middle vertex of the middle row runs from half to
    // full strength, and the edge rows stay transparent.
    const auto& weakest = effect.meshes().front();
    const auto& strongest = effect.meshes().back();
    const int n = RefractionEffect::segmentsFor(54);
    const int middle = 7 * (n / 2) + 3;
    EXPECT_EQ(weakest.positions(), strongest.positions());
    EXPECT_EQ(weakest.triangles(), strongest.triangles());
    EXPECT_NEAR(strongest.colors()[std::size_t(middle)].a, 0.92, 1.0 / 255);
    EXPECT_NEAR(weakest.colors()[std::size_t(middle)].a, 0.46, 1.0 / 255);
    EXPECT_EQ(strongest.colors()[std::size_t(middle - 3)].a, 0);
}

TEST(RefractionEffect, TheStillFrame) {
    EXPECT_EQ(RefractionEffect::levelAt(0, 1.6), 10);
    RefractionEffect effect;
    CallLogCanvas log(1.0, true);
    effect.paintFront(log, kCentre, 24, effect.stillTime());
    const auto drawn = arcsDrawn(log, 24);
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_TRUE(drawn[0].vertices.has_value());
    EXPECT_EQ(drawn[0].vertices->colors().size(), effect.meshes()[10].colors().size());
    const int middle = 7 * (RefractionEffect::segmentsFor(24) / 2) + 3;
    EXPECT_FLOAT_EQ(drawn[0].vertices->colors()[std::size_t(middle)].a,
                    effect.meshes()[10].colors()[std::size_t(middle)].a);
    // The glint rides on the arc at nearly full strength (≈ 0.98), in a batch drawn after the arc.
    EXPECT_EQ(log.count("drawVertices"), 2);
}

TEST(PrismBands, EvenStops) {
    using canvas::Color;
    EXPECT_EQ(evenStops(std::vector<Color>{0xFF000000, 0xFFFFFFFF}), (std::vector<double>{0, 1}));
    EXPECT_EQ(evenStops(std::vector<Color>(5, Color(0xFF000000))),
              (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
}

// The band pattern drawn into a 240 × 240 image at one pixel per unit.
QImage bands(QPointF end) {
    QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    canvas::RasterCanvas canvas(image);
    canvas::Paint paint;
    paint.shader = repeatingBands({0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, end);
    canvas.drawRect(QRectF(0, 0, 240, 240), paint);
    canvas.end();
    return image;
}

// Whether two pixels match within the gradient's rounding (one or two levels per channel).
bool same(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2 && qAlpha(a) == qAlpha(b);
}

TEST(PrismBands, RepeatAlongTheirDirectionAndStayFlatAcrossIt) {
    const QImage across = bands(QPointF(100, 0));
    for (int x : {3, 37, 61, 88}) {
        EXPECT_TRUE(same(across.pixel(x, 10), across.pixel(x + 100, 10))) << x;
        EXPECT_TRUE(same(across.pixel(x, 10), across.pixel(x, 200))) << x;
    }
    EXPECT_FALSE(same(across.pixel(10, 10), across.pixel(60, 10)));
    const QImage up = bands(QPointF(0, -50));
    for (int y : {3, 21, 44}) {
        EXPECT_TRUE(same(up.pixel(10, y), up.pixel(10, y + 50))) << y;
        EXPECT_TRUE(same(up.pixel(10, y), up.pixel(10, y + 150))) << y;
        EXPECT_TRUE(same(up.pixel(10, y), up.pixel(220, y))) << y;
    }
    EXPECT_FALSE(same(up.pixel(10, 10), up.pixel(10, 30)));
}

}  // namespace
}  // namespace zt::cosmetics
