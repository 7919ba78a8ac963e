/*
 * Checks the two ornate plates without a window, through their static geometry functions and the
 * calls a recording canvas logs. Expected results are recomputed from the plate's measures or
 * written out as numbers, so a change to a constant in the plates shows up here. Several tests
 * also count what they sampled, so that they cannot pass by sampling nothing of interest. The
 * velvet's kept geometry is tested through `build`, called directly before its results are read.
 */
#include "core/cosmetics/nameplates_ornate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_test_support.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

PlateShape plate(double w, double h, double radius = 14) {
    return PlateShape{QSizeF(w, h), radius, 1};
}

// The band is half-open on both axes, so a point exactly on its right or bottom edge is outside.
// On a plate 64 high it runs from y = 19.2 up to but not including 44.8.
bool inBand(const PlateShape& shape, QPointF p) {
    const QRectF k = shape.controls();
    return p.x() >= k.left() && p.x() < k.right() && p.y() >= 0.3 * shape.height() &&
           p.y() < 0.7 * shape.height();
}

TEST(SakuraBreeze, ClustersInTheButtonsBandAreDroppedBeforeTheyAreCounted) {
    int dropped = 0;
    for (const PlateShape& shape : {plate(120, 40), plate(300, 64), plate(600, 64), plate(800, 100)}) {
        const auto all = SakuraBreezePlate::clusters(shape, true);
        const auto kept = SakuraBreezePlate::clusters(shape);
        std::vector<SakuraBreezePlate::Cluster> expected;
        for (const auto& c : all) {
            if (!inBand(shape, c.point)) {
                expected.push_back(c);
            }
        }
        // A fatal check, as the loop below indexes both lists by the same i.
        ASSERT_EQ(kept.size(), expected.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].point, expected[i].point);  // the index is the place in the kept list
            EXPECT_EQ(kept[i].count, expected[i].count);
        }
        dropped += int(all.size() - kept.size());
        // Read from the full list, since the last cluster may itself be dropped from the kept one.
        EXPECT_EQ(all.back().count, 2);  // the end of twig 3
    }
    // Without this the comparison would also pass if no cluster of the four sizes ever fell in the
    // band.
    EXPECT_GT(dropped, 0);
}

TEST(SakuraBreeze, TheCrookedLineKeepsItsEndsAndTriplesItsPoints) {
    const std::vector<QPointF> line = {{0, 0}, {10, 0}, {10, 10}};
    const auto bent = crookedLine(line, 742, 2.5, 1.5);
    // 1 + 4 + 4 points before densifying, 3m − 2 after.
    EXPECT_EQ(bent.size(), size_t(3 * 9 - 2));
    EXPECT_EQ(bent.front(), line.front());
    EXPECT_EQ(bent.back(), line.back());
    for (const QPointF& p : bent) {
        // The inner difference is how far y lies outside 0 to 10, and 0 inside it: y = 11.2 gives
        // 1.2, within the jitter of 1.5.
        EXPECT_LE(std::abs(p.y() - std::clamp(p.y(), 0.0, 10.0)), 1.5 + 1e-9);
    }
}

TEST(SakuraBreeze, LimbKnotsAndNormals) {
    const auto limb = [](int n) {
        std::vector<QPointF> points;
        for (int i = 0; i < n; ++i) {
            points.emplace_back(10.0 * i, 0.5 * i);
        }
        return points;
    };
    // 7 and 8 points sit on either side of the knot threshold, 20 shows that a longer limb gets no
    // more than two knots, and the last case that the flag alone turns them off.
    const struct {
        int points;
        bool knots;
        int ovals;
    } cases[] = {{7, true, 0}, {8, true, 2}, {20, true, 2}, {20, false, 0}};
    for (const auto& c : cases) {
        canvas::CallLogCanvas log;
        paintLimb(log, limb(c.points), 6, 0.2, c.knots);
        EXPECT_EQ(log.count(QStringLiteral("drawOval")), c.ovals) << c.points;
        EXPECT_EQ(log.count(QStringLiteral("drawPath")), 3);
        EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 2);
    }
    // Normals point up; coinciding neighbours give (0, −1).
    const std::vector<QPointF> folded = {{0, 0}, {5, 5}, {0, 0}};
    // Points 0 and 2, the neighbours of point 1, are equal, so there is no direction to take a
    // normal from.
    EXPECT_EQ(limbNormal(folded, 1), QPointF(0, -1));
    // This limb runs right to left, and its normal must still point up rather than flip with the
    // direction.
    const std::vector<QPointF> down = {{0, 0}, {-10, 0}};
    EXPECT_LE(limbNormal(down, 0).y(), 0);
    EXPECT_NEAR(limbNormal(down, 0).y(), -1, 1e-12);
}

// On a plate 600 wide a petal must be fully gone at x = 120 and fully present from x = 240.
// Nothing is asked of the ramp between.
TEST(SakuraBreeze, PetalsFadeBeforeTheName) {
    const PlateShape shape = plate(600, 64);
    for (double t = 0; t < 40; t += 0.9) {
        for (int i = 0; i < 11; ++i) {
            const auto [p, fade] = SakuraBreezePlate::petal(shape, i, t);
            if (p.x() <= 0.2 * 600) {
                EXPECT_EQ(fade, 0);
            } else if (p.x() >= 0.4 * 600) {
                EXPECT_EQ(fade, 1);
            }
        }
    }
    SakuraBreezePlate art;
    canvas::CallLogCanvas log;
    art.paintMoving(log, shape, 2.4);
    for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawImageRect"))) {
        EXPECT_GT(call.transform.map(QPointF(0, 0)).x(), 0.2 * 600);
    }
}

// The widths straddle two caps. The gold starts at 0.34 of the width up to 125: 367 gives 124.78,
// while 368 would give 125.12 and is held. It ends at 0.66 of the width up to 340: 515 gives
// 339.9, while 516 would give 340.56.
TEST(RoyalVelvet, GoldMeasures) {
    const struct {
        double w;
        double from;
        double to;
    } cases[] = {
        {300, 102, 198}, {367, 124.78, 242.22}, {368, 125, 242.88}, {515, 125, 339.9}, {516, 125, 340}};
    for (const auto& c : cases) {
        EXPECT_NEAR(RoyalVelvetPlate::goldFrom(plate(c.w, 64)), c.from, 1e-9) << c.w;
        EXPECT_NEAR(RoyalVelvetPlate::goldTo(plate(c.w, 64)), c.to, 1e-9) << c.w;
    }
    EXPECT_NEAR(RoyalVelvetPlate::cordInset(plate(300, 128)), 3.4 * 1.6, 1e-12);
}

TEST(RoyalVelvet, OrnamentsSkipTheFirstColumnAndTheCord) {
    for (const PlateShape& shape : {plate(150, 48), plate(300, 64), plate(600, 64), plate(800, 100)}) {
        RoyalVelvetPlate art;
        art.build(shape);
        const double w = shape.width();
        const double e = RoyalVelvetPlate::cordInset(shape);
        const double b = (shape.height() - 2 * e - 4.4 * shape.scale()) / 2;
        // The spacing of the columns: the first lies one spacing left of the gold's start, the
        // second on it.
        const double c = 1.15 * b;
        const double from = RoyalVelvetPlate::goldFrom(shape);
        // Fatal, because `front()` below needs at least one column.
        ASSERT_FALSE(art.ornamentColumns().empty());
        for (const double x : art.ornamentColumns()) {
            EXPECT_GT(x, from - c + 1e-9);  // never the first column
            EXPECT_GE(x, from - 0.2 * c);
            EXPECT_LE(x, w - e - 0.3 * c);
        }
        EXPECT_NEAR(art.ornamentColumns().front(), from, 1e-6);  // the second column starts at the gold
    }
}

TEST(RoyalVelvet, GlintsComeEverySixAndAHalfSeconds) {
    const PlateShape shape = plate(600, 64);
    const double from = RoyalVelvetPlate::goldFrom(shape);
    // The sweep starts one plate height left of the gold and ends one height past the right edge:
    // from x = 61 to 664 here, in 3.2 s.
    EXPECT_NEAR(*RoyalVelvetPlate::glintCentre(shape, 0), from - 64, 1e-9);
    EXPECT_NEAR(*RoyalVelvetPlate::glintCentre(shape, 3.2), 600 + 64, 1e-9);
    // Just after a sweep, in the pause, just before the next, in the second pause (6.5 + 3.25),
    // and before time zero.
    for (const double t : {3.25, 4.0, 6.49, 9.75, -0.1}) {
        EXPECT_FALSE(RoyalVelvetPlate::glintCentre(shape, t)) << t;
    }
    EXPECT_NEAR(*RoyalVelvetPlate::glintCentre(shape, 6.5), from - 64, 1e-9);
    RoyalVelvetPlate art;
    canvas::CallLogCanvas between;
    // The motes are painted during the pause too, so a count of zero also shows that they use no
    // `drawPath`.
    art.paintMoving(between, shape, 5);
    EXPECT_EQ(between.count(QStringLiteral("drawPath")), 0);
    canvas::CallLogCanvas glint;
    art.paintMoving(glint, shape, 1);
    EXPECT_EQ(glint.count(QStringLiteral("drawPath")), 3);  // gold work, trellis, cord
}

// On a raster canvas the glint is laid from coverages the plate keeps; a recording draws the gold work,
// the trellis and the cord through its gradient. Both agree within a few rounding steps at every
// ratio, sub-pixel place and point of the sweep.
TEST(RoyalVelvet, TheLaidGlintHasThePixelsOfDrawingIt) {
    const std::vector<zt::testing::LayerCase> cases = {
        {600, 64, 2, {0, 0}, 1.0},      {600, 64, 2, {0, 0}, 2.9},       {300, 64, 2, {0, 0}, 0.3},
        {300, 64, 1, {0.5, 0.25}, 1.7}, {300, 64, 1.5, {0.3, 0.7}, 2.4}, {200, 48, 2, {0, 0}, 8.1},
        {800, 100, 1, {0, 0}, 1.2},     {600, 64, 2, {0.5, 0.5}, 1.0},
    };
    for (const auto& c : cases) {
        // A time between glints would compare two frames with no glint in them. 8.1 falls 1.6 s
        // into the second sweep.
        EXPECT_TRUE(RoyalVelvetPlate::glintCentre(PlateShape{QSizeF(c.w, c.h), 14, c.ratio}, c.t)) << c.t;
    }
    zt::testing::expectLaidAsDrawn<RoyalVelvetPlate>(cases, 3);
}

TEST(RoyalVelvet, MotesStayOffTheNameAndTheButtons) {
    const PlateShape shape = plate(600, 64);
    const QRectF grown = shape.controls().adjusted(-4, -4, 4, 4);
    int lit = 0;
    for (double t = 0; t < 30; t += 0.25) {
        for (int i = 0; i < 9; ++i) {
            const auto [p, a] = RoyalVelvetPlate::mote(shape, i, t);
            if (grown.contains(p) || p.x() <= RoyalVelvetPlate::goldFrom(shape)) {
                EXPECT_EQ(a, 0);
            }
            // 0.03 is the brightness a mote must exceed to be drawn. Of the 120 × 9 = 1080 samples
            // more than 50 must pass it, or a `mote` that is always dark would satisfy the checks
            // above.
            lit += a > 0.03 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 50);
}

TEST(RoyalVelvet, ANewSizeRebuildsANewRadiusDoesNot) {
    RoyalVelvetPlate art;
    art.build(plate(300, 64, 14));
    // A copy, not a reference: the next builds may replace the path inside `art`.
    const canvas::Path first = art.cordPath();
    art.build(plate(300, 64, 4));
    EXPECT_EQ(art.cordPath(), first);
    art.build(plate(301, 64, 14));
    EXPECT_FALSE(art.cordPath() == first);
    // A new plate has nothing kept, so its cord takes radius 4. This shows the equality above
    // comes from the kept geometry and not from a radius without effect.
    RoyalVelvetPlate fresh;
    fresh.build(plate(300, 64, 4));
    EXPECT_FALSE(fresh.cordPath() == first);  // the radius shapes the cord of a first build
}

}  // namespace
}  // namespace zt::cosmetics
