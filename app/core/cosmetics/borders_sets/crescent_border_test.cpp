// The crescent border: the moon's geometry and its two sizes, the shared stills, the stars hanging at
// their table angles and turning off headwear together, their swing and their flares.

#include "core/cosmetics/borders_sets/crescent_border.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/borders/border_test_support.h"
#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

TEST(CrescentBorder, MoonGeometryAtSixty) {
    CrescentBorder moon;
    moon.ensure(60);
    EXPECT_DOUBLE_EQ(moon.inner(), 59.6);
    EXPECT_DOUBLE_EQ(moon.thick(), 24);
    const double e = std::hypot(moon.outerC().x(), moon.outerC().y());
    EXPECT_NEAR(e, 15.85, 0.01);
    EXPECT_NEAR(moon.outerR(), 67.75, 0.01);
    // The outer circle crosses the inner one at the horns 0.36 and 4.36.
    for (double horn : {0.36, 4.36}) {
        const QPointF p = unitAt(horn) * moon.inner() - moon.outerC();
        EXPECT_NEAR(std::hypot(p.x(), p.y()), moon.outerR(), 1e-9) << horn;
    }
    // The moon spans from 0.36 clockwise through the bottom and the left to 4.36, thickest at 2.36.
    const canvas::Path outline = moon.crescent();
    for (double a : {0.6, M_PI / 2, 2.36, M_PI, 4.1}) {
        EXPECT_TRUE(outline.contains(unitAt(a) * (moon.inner() + 0.1 * moon.thick()))) << a;
    }
    for (double a : {0.1, -M_PI / 2, 4.6}) {
        EXPECT_FALSE(outline.contains(unitAt(a) * (moon.inner() + 0.1 * moon.thick()))) << a;
    }
    EXPECT_TRUE(outline.contains(unitAt(2.36) * (moon.inner() + 0.97 * moon.thick())));
    EXPECT_FALSE(outline.contains(unitAt(2.36) * (moon.inner() + 1.03 * moon.thick())));
    EXPECT_FALSE(outline.contains(QPointF(0, 0)));
    // A thread hangs a quarter ring width inside the convex edge.
    const QPointF a = moon.anchor(0.56);
    const QPointF onEdge = a + unitAt(0.56) * 0.25 * RingMetrics(60).width - moon.outerC();
    EXPECT_NEAR(std::hypot(onEdge.x(), onEdge.y()), moon.outerR(), 1e-9);
}

TEST(CrescentBorder, SmallBelowThirty) {
    struct Case {
        double radius;
        double thick;
        size_t stars;
        int drawArcs;  // the lit rims of the small craters
    };
    for (const Case& c : {Case{29.9, 0.42 * 29.9, 2, 0}, Case{30, 12, 3, 4}}) {
        SCOPED_TRACE(c.radius);
        CrescentBorder moon;
        moon.ensure(c.radius);
        EXPECT_EQ(moon.small(), c.radius < 30);
        EXPECT_DOUBLE_EQ(moon.thick(), c.thick);
        EXPECT_EQ(moon.stars().size(), c.stars);
        canvas::CallLogCanvas log;
        moon.paintMoon(log);
        EXPECT_EQ(log.count(QStringLiteral("drawArc")), c.drawArcs);
        EXPECT_EQ(log.count(QStringLiteral("drawOval")), 4);
    }
}

TEST(CrescentBorder, BordersAtOneRadiusShareTheirStills) {
    CrescentBorder a, b;
    a.ensure(44);
    b.ensure(44);
    EXPECT_EQ(a.moon(), b.moon());
    EXPECT_EQ(a.halo(), b.halo());
    EXPECT_NE(a.moon(), a.halo());
    EXPECT_DOUBLE_EQ(a.moon()->half(), a.inner() + a.thick() + 2.5 * RingMetrics(44).width);
    canvas::CallLogCanvas log;
    a.paintBack(log, QPointF(80, 80), 44, 0);
    a.paintFront(log, QPointF(80, 80), 44, 0);
    EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 2);
}

TEST(CrescentBorder, StarsHangAtTheirAnglesAndTurnOffHeadwearTogether) {
    const double r = 54;
    const QPointF centre(200, 200);
    CrescentBorder moon;
    moon.ensure(r);
    EXPECT_EQ(moon.starTurn(), 0);
    // At t = 0 the first star (phase 0) hangs straight down from its anchor.
    auto threads = [&] {
        canvas::CallLogCanvas log;
        moon.paintOrnaments(log, centre, r, 0);
        return log.named(QStringLiteral("drawLine"));
    };
    const auto home = threads();
    ASSERT_EQ(home.size(), 3u);
    const QPointF top = centre + moon.anchor(moon.stars()[0].angle);
    EXPECT_NEAR(home[0].bounds.center().x(), top.x(), 1e-6);
    EXPECT_NEAR(home[0].bounds.top(), top.y(), 1e-6);
    EXPECT_NEAR(home[0].bounds.height(), moon.stars()[0].length * r, 1e-6);

    const double a = moon.stars()[1].angle;
    AvatarArt::RoomLoan loan(moon, testing::wedge(r, a - 0.05, a + 0.05));
    const double turn = moon.starTurn();
    EXPECT_NE(turn, 0);
    const auto turned = threads();
    for (size_t i = 0; i < 3; ++i) {
        const QPointF t = centre + moon.anchor(moon.stars()[i].angle + turn);
        EXPECT_NEAR(turned[i].bounds.top(), t.y(), 1e-6) << i;  // all turned by the one turn
    }
}

TEST(CrescentBorder, FlaresLastSevenTenthsOfASecond) {
    // The first window whose pick is a star of the large border.
    for (int n = 0; n < 40; ++n) {
        const int pick = int(std::floor(3 * hash01(n, 541)));
        const double start = 4.7 * n + 1 + 2 * hash01(n, 542);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(CrescentBorder::flareAt(i, start + 0.35), i == pick ? 1.0 : 0.0) << n;
        }
        EXPECT_EQ(CrescentBorder::flareAt(pick, start), 0);
        EXPECT_GT(CrescentBorder::flareAt(pick, start + 0.01), 0);
        EXPECT_GT(CrescentBorder::flareAt(pick, start + 0.69), 0);
        EXPECT_EQ(CrescentBorder::flareAt(pick, start + 0.7001), 0);
    }
    // A flaring star opens its layer; without a flare there is none.
    CrescentBorder moon;
    moon.ensure(54);
    const int pick = int(std::floor(3 * hash01(0, 541)));
    const double start = 1 + 2 * hash01(0, 542);
    for (auto [t, layers] : {std::pair{start + 0.35, 1}, std::pair{start + 0.8, 0}}) {
        canvas::CallLogCanvas log;
        moon.paintOrnaments(log, QPointF(100, 100), 54, t);
        EXPECT_EQ(log.count(QStringLiteral("saveLayer")), layers) << pick << " at " << t;
    }
}

TEST(CrescentBorder, LongerThreadsSwingMoreSlowly) {
    const CrescentBorder::Star shortThread{0.4, 0.45, 0.1, 0.2, 0}, longThread{0.4, 1.8, 0.1, 0.2, 0};
    EXPECT_NEAR(CrescentBorder::swingAt(shortThread, 0.6), 0.2, 1e-12);  // a quarter of its 2.4 s
    EXPECT_NEAR(CrescentBorder::swingAt(longThread, 1.2), 0.2, 1e-12);   // a quarter of its 4.8 s
    EXPECT_EQ(CrescentBorder::swingAt(shortThread, 0), 0);
}

}  // namespace
}  // namespace zt::cosmetics
