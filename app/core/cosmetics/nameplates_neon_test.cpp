#include "core/cosmetics/nameplates_neon.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/nameplate_test_support.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "libs/canvas/call_log_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace zt::cosmetics {
namespace {

PlateShape plate(double w, double h, double ratio = 1) {
    return PlateShape{QSizeF(w, h), 14, ratio};
}

TEST(NeonAlleyPlate, SceneModelOfANarrowAndAWidePlate) {
    NeonAlleyPlate art;
    const PlateShape narrow = plate(300, 64);
    EXPECT_DOUBLE_EQ(NeonAlleyPlate::signsRight(narrow), 212);
    EXPECT_DOUBLE_EQ(NeonAlleyPlate::x0(narrow), 204);
    EXPECT_NEAR(NeonAlleyPlate::k(narrow), 23, 1e-9);
    EXPECT_NEAR(NeonAlleyPlate::door(narrow).left(), 130.4, 1e-9);
    art.build(narrow);
    EXPECT_NEAR(art.discCentre().x(), 202.4, 1e-9);
    EXPECT_NEAR(art.discCentre().y(), 21.12, 1e-9);
    EXPECT_NEAR(art.discRadius(), 9.6, 1e-9);
    EXPECT_FALSE(art.arrow().has_value());  // 130.4 − 3.84 is not past 1.1 · 186
    ASSERT_EQ(art.tubes().size(), 5u);
    const bool buzzing[] = {false, false, false, true, true};
    const double weights[] = {1, 0.8, 1, 0.8, 0.8};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(art.tubes()[i].buzzing, buzzing[i]) << i;
        EXPECT_EQ(art.tubes()[i].weight, weights[i]) << i;
    }
    EXPECT_EQ(art.keepClear().size(), 2u);
    EXPECT_NEAR(art.board().left(), 202.4 - 9.6 - 0.36 * 64, 1e-9);

    const PlateShape wide = plate(800, 64);
    EXPECT_DOUBLE_EQ(NeonAlleyPlate::x0(wide), 704);
    EXPECT_NEAR(NeonAlleyPlate::k(wide), 51.2, 1e-9);
    EXPECT_NEAR(NeonAlleyPlate::door(wide).left(), 540.16, 1e-9);
    art.build(wide);
    ASSERT_EQ(art.tubes().size(), 6u);
    ASSERT_TRUE(art.arrow().has_value());
    // The door's centre 545.28 plus 0.42 k: 566.784, about 566.8.
    EXPECT_NEAR(art.arrow()->start.x(), 566.8, 0.02);
    EXPECT_NEAR(art.arrow()->start.y(), 12.8, 1e-9);
    EXPECT_EQ(art.tubes().back().colour, canvas::Color(0xFF00E5FFu));
    // Plates taller than 84 keep the signs 100 clear of the edge, others 88.
    EXPECT_DOUBLE_EQ(NeonAlleyPlate::signsRight(plate(300, 84)), 212);
    EXPECT_DOUBLE_EQ(NeonAlleyPlate::signsRight(plate(300, 90)), 200);
}

TEST(NeonAlleyPlate, BuildsOncePerSizeAndDropsTheOldPaths) {
    NeonAlleyPlate art;
    canvas::CallLogCanvas log;
    const PlateShape shape = plate(300, 64);
    art.paintStill(log, shape);
    art.paintMoving(log, shape, 1);
    EXPECT_EQ(art.layouts(), 1);
    NeonAlleyPlate other;
    other.build(shape);
    ASSERT_EQ(art.tubes().size(), other.tubes().size());
    for (size_t i = 0; i < art.tubes().size(); ++i) {
        EXPECT_EQ(art.tubes()[i].path, other.tubes()[i].path) << i;
    }
    const canvas::Path ring = art.tubes()[0].path;
    art.build(plate(400, 64));
    EXPECT_EQ(art.layouts(), 2);
    EXPECT_FALSE(art.tubes()[0].path == ring);
}

TEST(NeonAlleyPlate, TowersAndWindows) {
    for (const QSizeF size : {QSizeF(150, 48), QSizeF(300, 64), QSizeF(800, 100), QSizeF(800, 40)}) {
        const PlateShape shape{size, 14, 1};
        const auto towers = NeonAlleyPlate::towers(shape);
        EXPECT_LE(towers.size(), 60u);
        ASSERT_FALSE(towers.empty());
        const double k = NeonAlleyPlate::k(shape);
        EXPECT_GT(towers.back().rect.left() + 0.45 * k, artFrom(shape) - k);
        if (towers.size() < 60) {  // the row stopped at the name side
            EXPECT_LE(size.width() - (0.8 * double(towers.size()) + 0.2) * k, artFrom(shape) - k);
        }
        // Lit windows (stroked in the frame colour) avoid the signs, the buttons and the street.
        NeonAlleyPlate art;
        canvas::CallLogCanvas log;
        art.paintStill(log, shape);
        int windows = 0;
        for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawRect"))) {
            if (call.style != canvas::PaintStyle::Stroke || call.color != canvas::Color(0xFF0B0812u)) {
                continue;
            }
            ++windows;
            const QRectF r = call.bounds.adjusted(0.5, 0.5, -0.5, -0.5);  // inside the stroke's half width
            for (const QRectF& clear : art.keepClear()) {
                EXPECT_FALSE(clear.intersects(r));
            }
            EXPECT_FALSE(nearButtons(shape, r));
            EXPECT_LE(r.bottom(), 0.62 * size.height() + 1);
        }
        EXPECT_LE(windows, 7);
    }
}

TEST(NeonAlleyPlate, TheBuzzStuttersOnlyInItsWindow) {
    EXPECT_EQ(NeonAlleyPlate::buzz(2.4), 1);  // motion off: fully lit
    double previous = NeonAlleyPlate::buzz(0);
    int changes = 0;
    for (int n = 0; n <= 900; ++n) {
        const double t = n / 1000.0;
        const double b = NeonAlleyPlate::buzz(t);
        EXPECT_TRUE(b == 1 || b == 0.3) << t;
        if (b != previous) {
            ++changes;
            // A change happens in the millisecond after a multiple of 1/16 s.
            EXPECT_LT(std::fmod(t, 1.0 / 16), 0.0011) << t;
        }
        previous = b;
    }
    EXPECT_GT(changes, 0);
    for (double t = 0.95; t < 10.6; t += 0.05) {
        EXPECT_EQ(NeonAlleyPlate::buzz(t), 1) << t;
    }
    EXPECT_EQ(NeonAlleyPlate::buzz(-10.7 + 5), 1);
}

TEST(NeonAlleyPlate, TheReflectionShiversSidewaysOnly) {
    for (const double h : {40.0, 64.0, 100.0}) {
        const PlateShape shape = plate(300, h, 2);
        const double g = 0.72 * h;
        for (double t = 0; t < 12; t += 0.7) {
            const canvas::Vertices mesh = NeonAlleyPlate::reflectionMesh(shape, t);
            ASSERT_EQ(mesh.vertexCount(), 82);
            ASSERT_EQ(mesh.triangleCount() * 3, 240);
            for (int i = 0; i <= 40; ++i) {
                const QPointF left = mesh.positions()[size_t(2 * i)];
                const QPointF right = mesh.positions()[size_t(2 * i + 1)];
                EXPECT_NEAR(left.y(), g + (h - g) * i / 40, 1e-9);
                EXPECT_NEAR(right.x() - left.x(), 300, 1e-9);
                EXPECT_LE(std::abs(left.x()), 2.4 * shape.scale() + 1e-9);
                EXPECT_EQ(mesh.textureCoordinates()[size_t(2 * i)], QPointF(0, 2 * left.y()));
            }
        }
    }
}

TEST(NeonAlleyPlate, AReflectionNotReadyLeavesOnlyItsPassOut) {
    zt::cosmetics::testing::freshImages();
    NeonAlleyPlate art;
    const PlateShape shape = plate(300, 64, 2);
    canvas::CallLogCanvas pending;
    art.paintMoving(pending, shape, 2.4);
    EXPECT_EQ(pending.count(QStringLiteral("drawVertices")), 0);
    EXPECT_EQ(pending.count(QStringLiteral("drawImageRect")), 2);  // the lit tubes
    review::drainSprites();
    canvas::CallLogCanvas ready;
    art.paintMoving(ready, shape, 2.4);
    EXPECT_EQ(ready.count(QStringLiteral("drawVertices")), 2);
    const auto bound = art.boundReflection(0);
    ASSERT_TRUE(bound);
    art.paintMoving(ready, shape, 5);
    EXPECT_EQ(art.boundReflection(0), bound);
}

// On a raster canvas the street's reflection is laid by hand: it covers the pixels the mesh's
// triangles cover, samples the sprites as they do and is drawn through the street's rectangle as its
// layer is, steady and buzzing, at pixel ratios 1, 1.5 and 2, whole and part-pixel places. While
// steady, the two passes (and the two lit layers) laid as one are within a step of laying each.
TEST(NeonAlleyPlate, AReflectionLaidByHandIsTheReflectionOfItsMesh) {
    // t 10.9 and 11.3 lie in a buzz (the first 0.9 s of every 10.7 s), where the second pass may
    // show at 0.3.
    const std::vector<zt::testing::LayerCase> cases = {{300, 64, 2, {0, 0}, 1.0},
                                                       {600, 64, 2, {0.5, 0.25}, 10.9},
                                                       {300, 64, 1, {0.3, 0.7}, 40.2},
                                                       {300, 48, 1.5, {0, 0.5}, 12.4},
                                                       {240, 64, 2, {0.75, 0}, 11.3}};
    NeonAlleyPlate sprites;
    for (const zt::testing::LayerCase& c : cases) {
        const PlateShape shape = plate(c.w, c.h, c.ratio);
        sprites.reflection(shape, false);
        sprites.reflection(shape, true);
        sprites.reflectionTogether(shape);
    }
    review::drainSprites();
    for (const zt::testing::LayerCase& c : cases) {
        const PlateShape shape = plate(c.w, c.h, c.ratio);
        ASSERT_TRUE(sprites.reflection(shape, false) && sprites.reflection(shape, true) &&
                    sprites.reflectionTogether(shape))
            << c.w << "x" << c.h;
    }
    zt::testing::expectLaidAsDrawn<NeonAlleyPlate>(cases, 2);
    zt::testing::expectClippedAsDrawn<NeonAlleyPlate>(cases, 3);
}

}  // namespace
}  // namespace zt::cosmetics
