// The holly border: its two sizes (wreath rows and needles, clusters, glints), the shared stills, the
// clusters turning off headwear, the glints' layer only in lit frames and the falling snowflake.

#include "core/cosmetics/borders_sets/holly_border.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/borders/border_test_support.h"
#include "core/cosmetics/borders_sets/still_art.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

// Pins both sides of the size switch. The painter is called directly because the border draws its
// stills as images, in which single lines and circles cannot be counted.
TEST(HollyBorder, SmallBelowThirty) {
    struct Case {
        double radius;
        int lines;  // every sprig's twig and its needles on both sides
        size_t clusters, glints;
        int leaves;
    };
    // The line counts come to 48 * 13 = 624 when small and 124 * 21 = 2604 at full size, so a
    // change to the rows or needles has to be repeated here.
    for (const Case& c :
         {Case{29.9, (26 + 22) * (1 + 2 * 6), 2, 3, 2}, Case{30, (46 + 42 + 36) * (1 + 2 * 10), 3, 5, 3}}) {
        SCOPED_TRACE(c.radius);
        HollyBorder holly;
        holly.ensure(c.radius);
        EXPECT_EQ(holly.small(), c.radius < 30);
        EXPECT_EQ(holly.clusters().size(), c.clusters);
        EXPECT_EQ(holly.glints().size(), c.glints);
        canvas::CallLogCanvas wreath;
        HollyPainter(RingMetrics(c.radius), holly.small()).wreath(wreath);
        EXPECT_EQ(wreath.count(QStringLiteral("drawLine")), c.lines);
        canvas::CallLogCanvas cluster;
        HollyPainter(RingMetrics(c.radius), holly.small()).cluster(cluster, 1, 2.3);
        // leaf() clips once, so the number of clips is the number of leaves.
        EXPECT_EQ(cluster.count(QStringLiteral("clipPath")), c.leaves);
        EXPECT_EQ(cluster.count(QStringLiteral("drawCircle")), 3 * 4);  // three berries
    }
}

// Comparing the shared pointers checks that both borders hold the same object, not merely pictures
// that look alike.
TEST(HollyBorder, BordersAtOneRadiusShareTheirStills) {
    HollyBorder a, b;
    a.ensure(44);
    b.ensure(44);
    EXPECT_EQ(a.wreath(), b.wreath());
    ASSERT_EQ(a.clusterArt().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a.clusterArt()[i], b.clusterArt()[i]);
    }
    EXPECT_DOUBLE_EQ(a.wreath()->half(), RingMetrics(44).ring() + 3.6 * RingMetrics(44).width);
    canvas::CallLogCanvas log;
    // The log is not a raster canvas, so front() draws the still itself: one image for the wreath,
    // and the back pass must add none.
    a.paintFront(log, QPointF(80, 80), 44, 0);
    a.paintBack(log, QPointF(80, 80), 44, 0);
    EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 1);
}

TEST(HollyBorder, ClustersSitHomeAndTurnOffHeadwear) {
    const double r = 54;
    HollyBorder holly;
    holly.ensure(r);
    // Exact equality holds because the turn is 0 when nothing is in the way.
    for (size_t i = 0; i < holly.clusters().size(); ++i) {
        EXPECT_EQ(holly.clusterAngle(int(i)), holly.clusters()[i].angle);
    }
    const double home = holly.clusters()[0].angle;
    {
        // Blocks a sliver of 0.1 rad about the first cluster's home. The second must not move,
        // since each cluster is tested by its own circle. The braces end this loan before the next
        // one begins.
        AvatarArt::RoomLoan loan(holly, testing::wedge(r, home - 0.05, home + 0.05));
        const double turn = holly.clusterAngle(0) - home;
        EXPECT_NE(turn, 0);
        EXPECT_LT(std::abs(turn), 1.5);
        EXPECT_EQ(holly.clusterAngle(1), holly.clusters()[1].angle);
    }
    {
        AvatarArt::RoomLoan loan(holly, testing::everywhere(r));
        EXPECT_EQ(holly.clusterAngle(0), home);  // no turn clears: it stays home
    }
}

TEST(HollyBorder, GlintsSaveALayerOnlyWhenOneIsLit) {
    // Three glints (the small painter) leave dark moments between their flashes.
    HollyBorder holly;
    holly.ensure(24);
    // Uses the same 0.02 threshold as twinkle(); the two have to change together, or a frame
    // counted as dark here could still open a layer.
    auto lit = [&](double t) {
        int n = 0;
        for (const HollyBorder::Glint& g : holly.glints()) {
            n += HollyBorder::glintAt(t, g.phase) >= 0.02;
        }
        return n;
    };
    double dark = -1, bright = -1;
    // Scans 40 s in steps of 0.01 s, a little over ten glint cycles, and stops once it has one
    // dark and one lit time. Three flashes of 0.42 add up to more than a cycle, so a dark time
    // depends on how the hashed phases overlap; if none is found, `dark` stays -1 and the
    // assertion below fails.
    for (int i = 0; i < 4000 && (dark < 0 || bright < 0); ++i) {
        const double t = i * 0.01;
        if (lit(t) == 0 && dark < 0) {
            dark = t;
        } else if (lit(t) > 0 && bright < 0) {
            bright = t;
        }
    }
    ASSERT_GE(dark, 0);
    ASSERT_GE(bright, 0);
    for (auto [t, layers] : {std::pair{dark, 0}, std::pair{bright, 1}}) {
        canvas::CallLogCanvas log;
        holly.paintOrnaments(log, QPointF(100, 100), 24, t);
        EXPECT_EQ(log.count(QStringLiteral("saveLayer")), layers) << t;
    }
    // A glint flashes over the first 0.42 of its 3.9 s cycle.
    EXPECT_EQ(HollyBorder::glintAt(0, 0), 0);
    // 0.21 is the middle of the flash, where the sine is at its peak.
    EXPECT_DOUBLE_EQ(HollyBorder::glintAt(0.21 * 3.9, 0), 1);
    EXPECT_EQ(HollyBorder::glintAt(0.5 * 3.9, 0), 0);
}

TEST(HollyBorder, SnowflakeFallsForPartOfEveryCycle) {
    HollyBorder holly;
    holly.ensure(54);
    EXPECT_EQ(holly.flakeAt(QPointF(), holly.stillTime()).size, 0);  // d < 0 at the still time
    EXPECT_EQ(holly.flakeAt(QPointF(), 0.8).size, 0);                // just born: below 0.6
    // Holds whichever way the sum rounds: just inside the fall the size has shrunk to almost 0 and
    // is cut off, and just past it there is no flake.
    EXPECT_EQ(holly.flakeAt(QPointF(), 0.8 + 4.6).size, 0);          // gone
    EXPECT_EQ(holly.flakeAt(QPointF(), 0.8 + 4.7).size, 0);
    // Halfway down, both the growing and the shrinking factor are capped at 1, so the flake has
    // its full size.
    const HollyBorder::Flake mid = holly.flakeAt(QPointF(), 0.8 + 2.3);
    const RingMetrics m(54);
    EXPECT_DOUBLE_EQ(mid.size, 0.85 * m.width);
    EXPECT_GT(std::abs(mid.at.x()), 54);  // beside the avatar
    EXPECT_NEAR(mid.at.y(), -(54 + 2 * m.width) + (1.75 * 54 + 2 * m.width) * 0.5, 1e-9);
    canvas::CallLogCanvas log;
    holly.paintOrnaments(log, QPointF(), 54, 0.6);
    // Clusters may log lines of their own, so a pass without a flake is counted first and
    // subtracted. What remains is two paints times six arms times three strokes, 36 lines.
    const int still = log.count(QStringLiteral("drawLine"));
    log.clear();
    holly.paintOrnaments(log, QPointF(), 54, 0.8 + 2.3);
    EXPECT_EQ(log.count(QStringLiteral("drawLine")) - still, 2 * 6 * 3);
}

// The cast checks that the id yields this class and not just some border.
TEST(HollyBorder, RegistryRow) {
    auto art = borderArtFor(QStringLiteral("border.holly"));
    EXPECT_TRUE(std::dynamic_pointer_cast<HollyBorder>(art));
    EXPECT_DOUBLE_EQ(art->stillTime(), 0.6);
}

}  // namespace
}  // namespace zt::cosmetics
