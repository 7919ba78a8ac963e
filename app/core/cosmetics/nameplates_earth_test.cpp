#include "core/cosmetics/nameplates_earth.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_test_support.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace zt::cosmetics {
namespace {

PlateShape plate(double w, double h, double ratio = 1) {
    return PlateShape{QSizeF(w, h), 14, ratio};
}

// The moving layer alone on a transparent image of the plate's size.
QImage moving(NameplateArt& art, const PlateShape& shape, double t) {
    QImage image = canvas::testing::blank(int(shape.width()), int(shape.height()));
    canvas::RasterCanvas c(image);
    art.paintMoving(c, shape, t);
    c.end();
    return image;
}

// The leftmost column holding a pixel above alpha 2, or the width when none does.
int firstLit(const QImage& image) {
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 2) {
                return x;
            }
        }
    }
    return image.width();
}

TEST(Glacier, PineGroupsStartRightOfTheirLimit) {
    EXPECT_NEAR(GlacierPlate::pineLimit(plate(1000, 64)), 628.8, 1e-9);
    EXPECT_NEAR(GlacierPlate::pineLimit(plate(300, 64)), 0.62 * 300, 1e-9);  // w − 5.8u = 73.8
    EXPECT_NEAR(GlacierPlate::pineLimit(plate(700, 100)), 340, 1e-9);
}

TEST(Glacier, TheSheenSweepsTheLakeEveryTwentyTwoSecondsAndStaysBelowTheWater) {
    const PlateShape shape = plate(600, 64);
    EXPECT_DOUBLE_EQ(GlacierPlate::sheenX(shape, 0), -0.4 * 600);
    EXPECT_NEAR(GlacierPlate::sheenX(shape, 1 / 0.045 + 1e-9), -0.4 * 600, 1e-4);
    EXPECT_NEAR(GlacierPlate::sheenX(shape, 1 / 0.045 - 1e-6), 1.4 * 600, 1e-2);
    GlacierPlate art;
    const double yw = 0.73 * 64 + 0.035 * 64;
    for (const double t : {0.0, 5.0, 11.1, 2.4}) {
        canvas::CallLogCanvas log;
        art.paintMoving(log, shape, t);
        const canvas::CanvasCall sheen = log.named(QStringLiteral("drawRect")).front();
        EXPECT_DOUBLE_EQ(sheen.bounds.top(), yw);
        EXPECT_TRUE(sheen.shader.has_value());
    }
}

TEST(Glacier, FlakesVanishAtTheEndsOfTheirFallAndOnTheNameSide) {
    const PlateShape shape = plate(600, 64);
    GlacierPlate art;
    int drawn = 0;
    for (double t = 0; t < 60; t += 0.7) {
        for (int i = 0; i < 22; ++i) {
            const auto [p, a] = GlacierPlate::flake(shape, i, t);
            if (p.x() <= 0.2 * 600) {
                EXPECT_EQ(a, 0);
            }
        }
        canvas::CallLogCanvas log;
        art.paintMoving(log, shape, t);
        for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawCircle"))) {
            EXPECT_GT(call.bounds.center().x(), 0.2 * 600);
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 100);
    // A flake at the top of its fall (l = 0): t chosen so that its phase wraps to 0.
    const double speed = 0.07 + 0.06 * hash01(480, 3);
    const double t0 = (1 - hash01(481, 3)) / speed;
    EXPECT_NEAR(GlacierPlate::flake(shape, 3, t0).second, 0, 1e-9);
}

TEST(Glacier, SummitsStandHighAtTheRightEnd) {
    for (const double w : {300.0, 600.0, 1000.0}) {
        const PlateShape shape = plate(w, 64);
        const auto peaks = GlacierPlate::peaks(shape);
        EXPECT_FALSE(peaks.empty()) << w;
        for (const QPointF& p : peaks) {
            EXPECT_GT(0.73 * 64 - p.y(), 0.18 * 64);
            EXPECT_GT(p.x(), w - 6.2 * shape.unit());  // the near range rises only at the right end
        }
    }
}

TEST(HauntedHollow, BatsCrossFromBeyondTheRightEdgeEveryNineSeconds) {
    const PlateShape shape = plate(600, 64);
    const double u = shape.unit();
    EXPECT_DOUBLE_EQ(HauntedHollowPlate::batAt(shape, 0, 0).first.x(), 600 + 0.5 * u);
    EXPECT_NEAR(HauntedHollowPlate::batAt(shape, 1, 0).first.x(), 600 + 0.5 * u - 0.9 * 600 / 3, 1e-9);
    EXPECT_NEAR(HauntedHollowPlate::batAt(shape, 2, 0).first.x(), 600 + 0.5 * u - 0.9 * 600 * 2 / 3, 1e-9);
    for (const double t : {0.3, 4.1, 17.0}) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(HauntedHollowPlate::batAt(shape, j, t).first.x(),
                        HauntedHollowPlate::batAt(shape, j, t + 9).first.x(), 1e-6);
        }
    }
}

TEST(HauntedHollow, BatsFadeThroughALayerAndAreGoneOnTheNameSide) {
    const PlateShape shape = plate(600, 64);
    HauntedHollowPlate art;
    int faded = 0;
    for (double t = 0; t < 9; t += 0.1) {
        int expectedLayers = 0;
        for (int j = 0; j < 3; ++j) {
            const auto [p, fade] = HauntedHollowPlate::batAt(shape, j, t);
            if (p.x() <= 0.2 * 600) {
                EXPECT_EQ(fade, 0);
            }
            if (fade > 0 && fade < 1) {
                EXPECT_LT(p.x(), 0.4 * 600);
                ++expectedLayers;
            }
        }
        canvas::CallLogCanvas log;
        art.paintMoving(log, shape, t);
        EXPECT_EQ(log.count(QStringLiteral("saveLayer")), expectedLayers) << t;
        faded += expectedLayers;
    }
    EXPECT_GT(faded, 0);
    // Nothing of a bat reaches the name side: the fog spans the plate, so look at the top rows.
    for (double t = 0; t < 9; t += 0.5) {
        const QImage image = moving(art, shape, t);
        for (int y = 0; y < int(0.3 * 64); ++y) {
            for (int x = 0; x < int(0.2 * 600) - 12; ++x) {
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << t << " " << x << "," << y;
            }
        }
    }
}

// The fog's passes slide: laid from their kept pixels at the nearest half pixel, and the bats the
// clip leaves whole composed by hand (faded ones in their layers), the plate is what the canvas draws
// of it (a recording) within a few steps, at whole and fractional ratios and places: 5 on a clear
// layer (where the lanterns' hand-laid glows alone differ by 4) and 4 as the plate shows on a
// coloured ground through its rounded clip (where a composed bat's edge alone differs by 4; the bat
// painter holds its composed bats to 6).
TEST(HauntedHollow, TheSlidingFogAndTheBatsAreLaidAsTheyAreDrawn) {
    const std::vector<zt::testing::LayerCase> cases = {
        {600, 64, 2, {0, 0}, 1.0},        {600, 64, 2, {0, 0}, 7.3},  {600, 64, 2, {0.5, 0.25}, 7.3},
        {300, 64, 1.25, {0.3, 0.6}, 4.1}, {300, 64, 1, {0, 0}, 12.9}, {260, 40, 2, {0.75, 0}, 30.2},
    };
    zt::testing::expectLaidAsDrawn<HauntedHollowPlate>(cases, 5);
    zt::testing::expectClippedAsDrawn<HauntedHollowPlate>(cases, 4);
}

TEST(HauntedHollow, StonesLeanByTheRoundedPlace) {
    EXPECT_EQ(HauntedHollowPlate::stoneTilt(100.4, 1), HauntedHollowPlate::stoneTilt(99.6, 1));
    EXPECT_LE(std::abs(HauntedHollowPlate::stoneTilt(311, 2)), 0.06);
}

TEST(Hearthfire, TheFireStaysInItsOpeningAndSparksLeaveTheNameSide) {
    HearthfirePlate art;
    for (const double w : {200.0, 300.0, 600.0, 800.0}) {
        const PlateShape shape = plate(w, 64);
        const double u = shape.unit();
        const QRectF o = HearthfirePlate::opening(shape);
        EXPECT_NEAR(o.left(), w - 2.7 * u, 1e-9);
        EXPECT_NEAR(o.right(), w - 0.4 * u, 1e-9);
        for (const double t : {0.0, 1.3, 2.4, 9.9}) {
            // Only the unclipped room glow (2.4u round a point 0.1h above the fire) reaches further.
            EXPECT_GE(firstLit(moving(art, shape, t)), int(w - 1.55 * u - 2.4 * u) - 1) << w << " " << t;
            for (int i = 0; i < 16; ++i) {
                const auto [p, alpha] = HearthfirePlate::spark(shape, i, t);
                if (p.x() <= 0.2 * w) {
                    EXPECT_EQ(alpha, 0);
                }
            }
        }
        // Flames and sparks are drawn inside the clip of the opening.
        canvas::CallLogCanvas log;
        art.paintMoving(log, shape, 2.4);
        EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 1);  // the logs
    }
}

// On a raster canvas the flames' puffs and the sparks are summed by hand from their sprites' ramp and
// laid through the arch in one draw: within a few 255ths of the sprite batch a recording of the layer
// draws, at sizes, ratios, sub-pixel places and times with a jump of the clock and steps back, and a
// plate moved through them all lays what a fresh one lays.
TEST(Hearthfire, PuffsSummedByHandLandWhereTheSpriteBatchLaysThem) {
    {
        // The batch draws its glows one by one until the shared sprite is made: ask for it first.
        HearthfirePlate warm;
        (void)zt::testing::movingLayer(warm, plate(300, 64, 2), 1.0, {}, true);
        review::drainSprites();
    }
    zt::testing::expectLaidAsDrawn<HearthfirePlate>({{600, 64, 2, {0, 0}, 1.0},
                                                     {300, 64, 2, {0.5, 0.25}, 2.4},
                                                     {300, 64, 1, {0.3, 0.7}, 40.2},
                                                     {300, 48, 1.5, {0, 0.5}, 12.4},
                                                     {233.3, 57, 2, {0.75, 0}, 3.3},
                                                     {800, 100, 1, {0, 0}, 3.35}},
                                                    8);
    // The fire shows: its core is near white in the middle of the opening.
    HearthfirePlate art;
    const PlateShape shape = plate(300, 64, 2);
    const QImage laid = zt::testing::movingLayer(art, shape, 2.4, {}, false);
    const QPointF core = HearthfirePlate::fire(shape) - QPointF(0, 0.2 * shape.height());
    EXPECT_GT(qRed(canvas::testing::px(laid, int(2 * core.x()), int(2 * core.y()))), 200);
}

// Summing only the halves of a row's end blocks that its run reaches lays the bytes that summing
// the whole blocks lays: at whole and fractional ratios, places off the pixel grid (which move the
// runs' ends within their blocks) and times from the first puffs to late ones, on a clear ground and
// over the plate's dark still picture.
TEST(Hearthfire, TrimmedRowsLayTheBytesOfWholeBlocks) {
    struct Case {
        double w, h, ratio;
        QPointF place;
    };
    const Case cases[] = {{600, 64, 2, {0, 0}},      {300, 64, 1, {0.3, 0.7}},    {300, 48, 1.5, {0, 0.5}},
                          {233.3, 57, 2, {0.75, 0}}, {300, 64, 1.5, {0.5, 0.25}}, {800, 100, 1, {0.2, 0}}};
    const auto laid = [](const PlateShape& shape, double t, QPointF place, bool still, bool whole) {
        HearthfirePlate::sumWholeBlocks(whole);
        HearthfirePlate art;
        QImage image = zt::testing::clearPlateImage(shape);
        canvas::RasterCanvas c(image);
        c.translate(place.x(), place.y());
        c.scale(shape.pixelRatio);
        if (still) {
            art.paintStill(c, shape);
        }
        art.paintMoving(c, shape, t);
        c.end();
        HearthfirePlate::sumWholeBlocks(false);
        return image;
    };
    for (const Case& k : cases) {
        const PlateShape shape = plate(k.w, k.h, k.ratio);
        for (const double t : {0.0, 0.37, 2.4, 7.91, 40.2}) {
            for (const bool still : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << k.w << "x" << k.h << "@" << k.ratio << " +" << k.place.x() << ","
                             << k.place.y() << " t " << t << (still ? " still" : ""));
                const QImage trimmed = laid(shape, t, k.place, still, false);
                EXPECT_TRUE(canvas::testing::sameBytes(trimmed, laid(shape, t, k.place, still, true)));
                // The fire is lit: the comparison is not between two clear images.
                const QPointF core = HearthfirePlate::fire(shape) - QPointF(0, 0.2 * shape.height());
                EXPECT_GT(qRed(canvas::testing::px(trimmed, int(k.ratio * core.x() + k.place.x()),
                                                   int(k.ratio * core.y() + k.place.y()))),
                          100);
            }
        }
    }
}

// Inside a layer whose first pixel is not the image's (the canvas composes the layer's own pixels),
// the light summed by hand lands on the pixels it lands on without the layer.
TEST(Hearthfire, InsideALayerTheSummedLightLandsOnTheSamePixels) {
    const PlateShape shape = plate(300, 64, 2);
    HearthfirePlate direct;
    const QImage expected = zt::testing::movingLayer(direct, shape, 2.4, {}, false);
    HearthfirePlate layered;
    QImage image = zt::testing::clearPlateImage(shape);
    const QRectF within(161.3, 2.7, 135, 59);  // the whole arch, a layer corner off the pixel grid's origin
    {
        canvas::RasterCanvas c(image);
        c.scale(shape.pixelRatio);
        c.saveLayer(within, canvas::Paint());
        layered.paintMoving(c, shape, 2.4);
        c.restore();
        c.end();
    }
    ASSERT_TRUE(within.contains(HearthfirePlate::archPath(shape).bounds()));
    const QRect inner = QRectF(2 * within.left(), 2 * within.top(), 2 * within.width(), 2 * within.height())
                            .toAlignedRect()
                            .adjusted(2, 2, -2, -2);
    EXPECT_LE(canvas::testing::maxDifference(image.copy(inner), expected.copy(inner)), 1);
    EXPECT_GT(qRed(canvas::testing::px(image, int(2 * HearthfirePlate::fire(shape).x()),
                                       int(2 * (HearthfirePlate::fire(shape).y() - 0.2 * shape.height())))),
              200);
}

// The logs' raster is laid only over its painted texels: wherever it is, at whole and fractional
// ratios, every texel that is not clear, and one clear texel round it, lies inside the one image draw.
TEST(Hearthfire, TheLogsAreLaidOverEveryTexelTheyPaint) {
    for (const PlateShape& shape :
         {plate(300, 64, 2), plate(600, 64, 1), plate(233.3, 57, 1.25), plate(800, 100, 1.5)}) {
        SCOPED_TRACE(shape.width() * shape.pixelRatio);
        HearthfirePlate art;
        canvas::CallLogCanvas log;
        art.paintMoving(log, shape, 2.4);
        const std::vector<canvas::CanvasCall> draws = log.named(QStringLiteral("drawImageRect"));
        ASSERT_EQ(draws.size(), 1u);
        const QImage logs = art.texture(shape, QStringLiteral("logs"), shape.size,
                                        [&](canvas::Canvas& c) { HearthfirePlate::paintLogs(c, shape); });
        const QRect painted = ringpx::usedBounds(logs);
        ASSERT_FALSE(painted.isEmpty());
        const double kx = shape.width() / logs.width();
        const double ky = shape.height() / logs.height();
        const QRectF reach = QRectF(painted.adjusted(-1, -1, 1, 1).intersected(logs.rect()));
        const QRectF needed(reach.x() * kx, reach.y() * ky, reach.width() * kx, reach.height() * ky);
        EXPECT_TRUE(draws[0].bounds.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(needed))
            << draws[0].bounds.x() << "," << draws[0].bounds.y() << " " << draws[0].bounds.width() << "x"
            << draws[0].bounds.height();
        // And the fire's upper opening, where the raster is clear, is not laid.
        EXPECT_LT(draws[0].bounds.height(), 0.6 * HearthfirePlate::opening(shape).height());
    }
}

TEST(Hearthfire, TonguesAndLogs) {
    EXPECT_EQ(HearthfirePlate::tongueHeight(4), 1.2);
    for (const int b : {0, 1, 2, 3, 5, 6, 7, 8}) {
        EXPECT_GE(HearthfirePlate::tongueHeight(b), 0.62);
        EXPECT_LT(HearthfirePlate::tongueHeight(b), 1.04);
    }
    // No log's lowest corner sinks below 0.93h; on a plate whose unit is its height the steep side logs
    // are lifted to touch it.
    const struct {
        double length;
        double thickness;
        double angle;
    } logs[] = {{1.25, 0.12, -0.03}, {0.95, 0.14, -0.2}, {0.9, 0.13, 0.22}};
    for (const PlateShape& shape : {plate(300, 64), plate(800, 64), plate(200, 100)}) {
        bool touched = false;
        for (int k = 0; k < 3; ++k) {
            const double L = logs[k].length * shape.unit();
            const double T = logs[k].thickness * shape.height();
            const double low = HearthfirePlate::logCentre(shape, k).y() +
                               std::sin(std::abs(logs[k].angle)) * L / 2 + std::cos(logs[k].angle) * T / 2;
            EXPECT_LE(low, 0.93 * shape.height() + 1e-9);
            touched = touched || std::abs(low - 0.93 * shape.height()) < 1e-9;
        }
        EXPECT_TRUE(touched) << shape.width();
    }
}

}  // namespace
}  // namespace zt::cosmetics
