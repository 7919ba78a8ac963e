#include "core/cosmetics/nameplates_meadow.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "core/cosmetics/nameplate_test_support.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace zt::cosmetics {
namespace {

PlateShape plate(double w, double h, double ratio = 1) {
    return PlateShape{QSizeF(w, h), 14, ratio};
}

QImage grassRaster(const PlateShape& shape, int layer) {
    QImage image = canvas::testing::blank(int(shape.width()), int(shape.height()));
    canvas::RasterCanvas c(image);
    SummerMeadowPlate::paintGrass(c, shape, layer);
    c.end();
    return image;
}

TEST(SummerMeadowPlate, MeshOfAThreeHundredPixelPlate) {
    SummerMeadowPlate art;
    const PlateShape shape = plate(300, 64, 2);
    for (const int layer : {1, 2}) {
        SCOPED_TRACE(layer);
        const double t = 3.7;
        const canvas::Vertices mesh = art.mesh(shape, layer, t);
        // artFrom 54: ⌈246 / 8⌉ = 31 columns, 32 column positions, the last clamped to 300.
        ASSERT_EQ(mesh.vertexCount(), 160);
        EXPECT_EQ(mesh.triangleCount() * 3, 744);
        EXPECT_EQ(art.indices(31).size(), 744u);
        const double baseY = 64 * SummerMeadowPlate::kGrass[layer].base;
        for (int j = 0; j <= 31; ++j) {
            const double x = std::min(54.0 + 8 * j, 300.0);
            const double sigma = SummerMeadowPlate::wind(shape, layer, x, t);
            for (int k = 0; k <= 4; ++k) {
                const QPointF p = mesh.positions()[size_t(5 * j + k)];
                const QPointF tex = mesh.textureCoordinates()[size_t(5 * j + k)];
                // Texture coordinates are image pixels of the unbent raster.
                EXPECT_DOUBLE_EQ(tex.x(), 2 * x);
                EXPECT_DOUBLE_EQ(tex.y(), 2 * p.y());
                if (p.y() >= baseY) {
                    EXPECT_DOUBLE_EQ(p.x(), x);
                }
                EXPECT_LE(std::abs(p.x() - x), 1.3393 * std::abs(sigma) + 1e-12);
            }
        }
    }
    // Layer 1's bottom row (y = h) lies below its base line (0.95 h): it never moves.
    for (double t = 0; t < 5; t += 0.5) {
        const canvas::Vertices mesh = art.mesh(shape, 1, t);
        EXPECT_DOUBLE_EQ(mesh.positions()[4].x(), 54);
        EXPECT_DOUBLE_EQ(mesh.positions()[159].x(), 300);
    }
}

TEST(SummerMeadowPlate, TheTipsSwayAtMostOnePointThreeFourOfTheWind) {
    SummerMeadowPlate art;
    const PlateShape shape = plate(600, 64);
    double most = 0;
    for (double t = 0; t < 20; t += 0.37) {
        const canvas::Vertices mesh = art.mesh(shape, 2, t);
        for (size_t v = 0; v < mesh.positions().size(); ++v) {
            const double x = mesh.textureCoordinates()[v].x();
            const double sigma = SummerMeadowPlate::wind(shape, 2, x, t);
            if (sigma != 0) {
                most = std::max(most, std::abs(mesh.positions()[v].x() - x) / std::abs(sigma));
            }
        }
    }
    EXPECT_LE(most, std::pow(1.2, 1.6) + 1e-9);
    EXPECT_GT(most, 1.0);  // layer 2's top row (E capped at 1.2) is reached
}

TEST(SummerMeadowPlate, SeedsGrowInAndKeepClearOfTheEdge) {
    // Seed 0 begins a life at t = 11 · 0.87.
    EXPECT_NEAR(SummerMeadowPlate::seedSize(plate(300, 64), 0, 9.57), 0, 1e-9);
    EXPECT_GT(SummerMeadowPlate::seedSize(plate(300, 64), 0, 12), 2);
    const struct {
        double w;
        double room;
    } cases[] = {{140, 0.4 * 18.2}, {300, 96}};
    for (const auto& c : cases) {
        const PlateShape shape = plate(c.w, 64);
        for (double t = 0; t < 60; t += 0.5) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_LE(SummerMeadowPlate::seedAt(shape, i, t).x(),
                          c.w - c.room + 0.08 * shape.unit() + 1e-9)
                    << c.w << " " << t;
            }
        }
    }
}

TEST(SummerMeadowPlate, GrassLayersKeepTheirOwnDetails) {
    const PlateShape shape = plate(300, 64);
    const auto strokes = [&](int layer) {
        canvas::CallLogCanvas log;
        SummerMeadowPlate::paintGrass(log, shape, layer);
        return log;
    };
    const int blades0 = int(std::lround(300 / 39.0 * 26));
    const canvas::CallLogCanvas far = strokes(0);
    // Blades only: an outline and a sunlit edge each, no seed head, no flower.
    EXPECT_EQ(far.count(QStringLiteral("drawPath")), 2 * blades0);
    EXPECT_EQ(far.count(QStringLiteral("drawOval")) + far.count(QStringLiteral("drawCircle")), 0);
    // Flowers: at least 4 (layer 1) and 3 (layer 2) stems, however narrow the plate.
    for (const double w : {120.0, 300.0}) {
        for (const int layer : {1, 2}) {
            canvas::CallLogCanvas log;
            const PlateShape s = plate(w, 64);
            SummerMeadowPlate::paintGrass(log, s, layer);
            const canvas::Color stem = canvas::Color::lerp(0xFF8A8A44u, 0xFF4A5626u, layer / 2.0);
            int stems = 0;
            for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawPath"))) {
                stems += call.style == canvas::PaintStyle::Stroke && call.color == stem;
            }
            const int expected =
                std::max(layer == 1 ? 4 : 3, int(std::lround(w / s.unit() * (layer == 1 ? 0.6 : 0.45))));
            // A flower on the buttons of a plate at least 200 wide is left out.
            EXPECT_LE(stems, expected) << w << " " << layer;
            EXPECT_GE(stems, w < 200 ? expected : 1) << w << " " << layer;
        }
    }
}

TEST(SummerMeadowPlate, GrassRastersFadeInFromTheNameSide) {
    const PlateShape shape = plate(300, 64);
    for (const int layer : {0, 1, 2}) {
        const QImage image = grassRaster(shape, layer);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 54; ++x) {
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << layer << " " << x << "," << y;
            }
        }
        // Past artTo the ground keeps its own strength (layer 2's ends below the plate at 0.85).
        EXPECT_GT(qAlpha(image.pixel(290, 63)), 0.6 * 255) << layer;
    }
}

TEST(SummerMeadowPlate, ATallPlateKeepsItsNearGroundGradient) {
    // At 120 px layer 2's middle stop is 0.252·120 / (0.212·120 + 4) > 1: clamped to 1, the ground
    // runs from clear at 94.56 to 0.85 at 124, so the bottom row (y 119.5) is at 0.85 · 0.847.
    const PlateShape shape = plate(300, 120);
    const QImage image = grassRaster(shape, 2);
    EXPECT_NEAR(qAlpha(image.pixel(295, 119)), 0.85 * (119.5 - 94.56) / (124 - 94.56) * 255, 4);
    EXPECT_NEAR(qAlpha(image.pixel(295, 110)), 0.85 * (110.5 - 94.56) / (124 - 94.56) * 255, 4);
}

TEST(SummerMeadowPlate, AGrassSpriteNotReadyLeavesOnlyItsLayerOut) {
    zt::cosmetics::testing::freshImages();
    SummerMeadowPlate art;
    const PlateShape shape = plate(300, 64, 2);
    canvas::CallLogCanvas pending;
    art.paintMoving(pending, shape, 2.4);
    EXPECT_EQ(pending.count(QStringLiteral("drawVertices")), 0);
    EXPECT_GT(pending.count(QStringLiteral("drawLine")), 0);  // the seeds
    review::drainSprites();
    canvas::CallLogCanvas ready;
    art.paintMoving(ready, shape, 2.4);
    EXPECT_EQ(ready.count(QStringLiteral("drawVertices")), 2);
    const std::shared_ptr<const ShaderImage> bound = art.boundGrass(1);
    ASSERT_TRUE(bound);
    art.paintMoving(ready, shape, 3.1);
    EXPECT_EQ(art.boundGrass(1), bound);  // bound once, reused
}

// On a raster canvas the swaying grass and the seeds' glows are laid by hand: the grass covers the
// pixels the meshes' triangles cover and samples the sprites as they do, and the glows light what
// drawing them lights, at pixel ratios 1, 1.25, 1.5 and 2, whole and part-pixel places, across a jump
// of the clock and a step back, with seeds just born (too small to lay by hand) and fading in.
TEST(SummerMeadowPlate, GrassLaidByHandIsTheGrassOfItsMeshes) {
    const std::vector<zt::testing::LayerCase> cases = {
        {300, 64, 2, {0, 0}, 1.0},      {600, 64, 2, {0.5, 0.25}, 2.4}, {300, 64, 1, {0.3, 0.7}, 40.2},
        {300, 48, 1.5, {0, 0.5}, 12.4}, {240, 64, 2, {0.75, 0}, 3.3},   {300, 64, 1.25, {0.4, 0.1}, 9.65},
        {140, 64, 1.25, {0, 0.3}, 6.8}};
    SummerMeadowPlate sprites;
    for (const zt::testing::LayerCase& c : cases) {
        const PlateShape shape = plate(c.w, c.h, c.ratio);
        sprites.grassForMesh(shape, 1);
        sprites.grassForMesh(shape, 2);
    }
    review::drainSprites();
    for (const zt::testing::LayerCase& c : cases) {
        const PlateShape shape = plate(c.w, c.h, c.ratio);
        ASSERT_TRUE(sprites.grassForMesh(shape, 1) && sprites.grassForMesh(shape, 2)) << c.w << "x" << c.h;
    }
    zt::testing::expectLaidAsDrawn<SummerMeadowPlate>(cases, 2);
    // Each mesh is laid through the plate's clip by itself, as each is drawn through it.
    zt::testing::expectClippedAsDrawn<SummerMeadowPlate>(cases, 2);
}

}  // namespace
}  // namespace zt::cosmetics
