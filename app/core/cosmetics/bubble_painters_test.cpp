// The vines, aqua and lace decorations against the values their layouts and passes are defined by:
// aqua's glint count by width, its sweep's timing and the bottom glow of a narrow bubble, its light
// and dark colours without a rebuild; lace's scallop count by perimeter, its twinkles at the still
// time, its stitches and underlay by lightness, its bow at the bottom-right corner; the second vine
// above 120 px, the vine left out when shorter than 12, its start along the top, leaf shades and the
// leaves' turns at the still time. Drawn on the call-log canvas.

#include "core/cosmetics/bubble_painters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

const QColor kLight(0xE4E8FF);
const QColor kDark(0x1C1B1F);

BubbleShape shapeOf(double w, double h, double r, const QColor& colour = kLight) {
    return BubbleShape(QSizeF(w, h), colour, r);
}

double turnOf(const QTransform& m) {
    return std::atan2(m.m12(), m.m11());
}

double angleDifference(double a, double b) {
    return std::remainder(a - b, 2 * M_PI);
}

// The glow sprites a moving back pass drew: unit circles under a transform.
int glowsIn(const canvas::CallLogCanvas& log) {
    int glows = 0;
    for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawCircle"))) {
        glows += call.bounds == QRectF(-1, -1, 2, 2) ? 1 : 0;
    }
    return glows;
}

TEST(AquaBubbleTest, GlintsFollowTheWidth) {
    struct Case {
        double width;
        int glints;
    };
    for (const Case& c : {Case{40, 2}, Case{84, 2}, Case{85, 3}, Case{186, 5}, Case{187, 6}, Case{600, 6}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(AquaBubble::glintCount(c.width), c.glints);
        AquaBubble aqua;
        canvas::CallLogCanvas log;
        aqua.paintBack(log, shapeOf(c.width, 40, 12), 5.0);  // between two sweeps
        EXPECT_EQ(glowsIn(log), c.glints);
        EXPECT_EQ(log.count(QStringLiteral("drawPath")), 0);
    }
}

TEST(AquaBubbleTest, TheSweepCrossesInTheFirstPartOfEachPeriod) {
    const BubbleShape shape = shapeOf(200, 40, 12);
    struct Case {
        double t;
        int bands;
    };
    // It crosses during the first 65/17 s of every 8.2 s; a band is drawn only while it overlaps
    // the bubble (at t = 0 the broad band's head is still 30 px to its left).
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{3.2, 2}, Case{3.9, 0}, Case{8.1, 0}, Case{8.2 + 1, 2},
                          Case{-8.2 + 1, 2}}) {
        SCOPED_TRACE(c.t);
        AquaBubble aqua;
        canvas::CallLogCanvas log;
        aqua.paintBack(log, shape, c.t);
        EXPECT_EQ(log.count(QStringLiteral("drawPath")), c.bands);
    }
    // The broad band leans 0.5 h to the left of its head.
    AquaBubble aqua;
    canvas::CallLogCanvas log;
    const double head = 1.0 / (65.0 / 17.0) * (200 + 20 + 60) - 30;
    aqua.paintBack(log, shape, 1.0);
    const QRectF band = log.named(QStringLiteral("drawPath")).front().bounds;
    EXPECT_NEAR(band.right(), head + 9, 1e-9);
    EXPECT_NEAR(band.left(), head - 9 - 20, 1e-9);
}

TEST(AquaBubbleTest, ANarrowBubblesBottomGlowKeepsItsLeastWidth) {
    AquaBubble aqua;
    canvas::CallLogCanvas log;
    aqua.paintBackStill(log, shapeOf(8, 30, 4));
    bool pool = false, glow = false;
    for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawCircle"))) {
        if (call.bounds == QRectF(-5, -5, 10, 10)) {
            pool = true;
            EXPECT_NEAR(call.transform.m11(), 0.42 * 8 / 5, 1e-9);
            EXPECT_NEAR(call.transform.dy(), 33, 1e-9);
        } else if (call.bounds == QRectF(-6, -6, 12, 12)) {
            glow = true;
            EXPECT_NEAR(call.transform.m11(), 8.0 / 6, 1e-9);
            EXPECT_NEAR(call.transform.dy(), 30 - 1.8, 1e-9);
        }
    }
    EXPECT_TRUE(pool);
    EXPECT_TRUE(glow);
}

TEST(AquaBubbleTest, LightAndDarkSwitchColoursWithoutARebuild) {
    AquaBubble aqua;
    canvas::CallLogCanvas light, dark;
    aqua.paintFrontStill(light, shapeOf(200, 60, 12));
    const auto built = aqua.cache().builtSize();
    const canvas::Path highlight = aqua.highlight();
    aqua.paintFrontStill(dark, shapeOf(200, 60, 12, kDark));
    EXPECT_EQ(aqua.cache().builtSize(), built);
    EXPECT_EQ(aqua.highlight(), highlight);
    const auto lightOutline = light.named(QStringLiteral("drawRRect")).front();
    const auto darkOutline = dark.named(QStringLiteral("drawRRect")).front();
    EXPECT_EQ(lightOutline.color, bubble::alpha(0xFF0E7490u, 0.5));
    EXPECT_EQ(darkOutline.color, bubble::alpha(0xFF5FD8FFu, 0.45));
    // Light bubbles get the highlight's soft shadow as one more fill.
    EXPECT_EQ(light.count(QStringLiteral("drawPath")), 3);
    EXPECT_EQ(dark.count(QStringLiteral("drawPath")), 2);
    EXPECT_EQ(dark.named(QStringLiteral("drawPath")).back().color, bubble::alpha(0xFFFFFFFFu, 0.4));
}

TEST(AquaBubbleTest, SharpCornersStillGetTheHighlightAndGlint) {
    AquaBubble aqua;
    canvas::CallLogCanvas log;
    aqua.paintFrontStill(log, shapeOf(200, 60, 0));
    EXPECT_FALSE(aqua.highlight().isEmpty());
    EXPECT_FALSE(aqua.backGlint().isEmpty());
    // Reaching 9 down the left side and 12 along the top from the corner, 2.3 inside.
    const QRectF h = aqua.highlight().bounds();
    EXPECT_GT(h.left(), -1.5);
    EXPECT_LT(h.right(), 12 + 0.5);
    EXPECT_LT(h.bottom(), 9 + 0.5);
    // The glint: 5 up the right side and 8 along the bottom from the corner, 2 inside.
    const QRectF g = aqua.backGlint().bounds();
    EXPECT_GT(g.left(), 200 - 8 - 0.5);
    EXPECT_GT(g.top(), 60 - 5 - 0.5);
    EXPECT_LT(g.right(), 200.5);
}

TEST(LaceBubbleTest, ScallopsOnePerElevenPixelsAndAtLeastFive) {
    struct Case {
        double length;
        int scallops;
    };
    for (const Case& c : {Case{40, 5}, Case{54, 5}, Case{214, 19}, Case{220, 20}}) {
        EXPECT_EQ(LaceBubble::scallopCount(c.length), c.scallops) << c.length;
    }
    // Sharp bubbles of perimeter 214 and 220.
    for (const Case& c : {Case{214, 19}, Case{220, 20}}) {
        LaceBubble lace;
        canvas::CallLogCanvas log;
        const BubbleShape shape = shapeOf(70, c.length / 2 - 70, 0);
        lace.paintFrontStill(log, shape);
        EXPECT_EQ(int(lace.picots().size()), c.scallops);
        EXPECT_EQ(int(lace.glints().size()), c.scallops);
    }
}

TEST(LaceBubbleTest, TwinklesAtTheStillTimeAndTheSkippedOnes) {
    EXPECT_NEAR(LaceBubble::twinkleStrength(0, 0.6), 0.80, 0.005);
    EXPECT_NEAR(LaceBubble::twinkleStrength(1, 0.6), 0.20, 0.005);
    EXPECT_LT(LaceBubble::twinkleStrength(0, 0.05), 0.02);

    const BubbleShape shape = shapeOf(200, 60, 12);
    LaceBubble lace;
    canvas::CallLogCanvas still, early;
    lace.paintFront(still, shape, lace.stillTime());
    lace.paintFront(early, shape, 0.05);
    // The bow draws six paths (two tails, two loops filled and outlined); each twinkle one sparkle.
    EXPECT_EQ(still.count(QStringLiteral("drawPath")), 6 + 2);
    EXPECT_EQ(early.count(QStringLiteral("drawPath")), 6 + 1);
    const auto halo = still.named(QStringLiteral("drawCircle")).front();
    EXPECT_NEAR(halo.bounds.width(), 4 * LaceBubble::twinkleStrength(0, 0.6), 1e-9);
    const int spot = LaceBubble::twinkleSpot(0, 0.6, int(lace.glints().size()));
    EXPECT_EQ(halo.bounds.center(), lace.glints()[size_t(spot)]);
}

TEST(LaceBubbleTest, StitchesAndUnderlayFollowTheLightness) {
    const BubbleShape light = shapeOf(200, 60, 12), dark = shapeOf(200, 60, 12, kDark);
    LaceBubble lace;
    canvas::CallLogCanvas lightBack, darkBack, lightFront, darkFront;
    lace.paintBackStill(lightBack, light);
    lace.paintBackStill(darkBack, dark);
    lace.paintFrontStill(lightFront, light);
    lace.paintFrontStill(darkFront, dark);
    EXPECT_EQ(lightBack.named(QStringLiteral("drawPoints")).front().color, bubble::alpha(0xFFA594C4u, 0.9));
    EXPECT_EQ(darkBack.named(QStringLiteral("drawPoints")).front().color, canvas::Color(0xB3FFFFFFu));
    EXPECT_EQ(lightFront.count(QStringLiteral("drawPath")), 2);
    EXPECT_EQ(darkFront.count(QStringLiteral("drawPath")), 1);
    // Picots keep their lilac rim on dark bubbles too.
    EXPECT_EQ(darkFront.named(QStringLiteral("drawPoints"))[1].color, bubble::alpha(0xFFA594C4u, 0.6));
}

TEST(LaceBubbleTest, RowsOfDotsAndTheBowSitWhereTheEdgeSays) {
    LaceBubble lace;
    canvas::CallLogCanvas log;
    const BubbleShape shape = shapeOf(200, 60, 12);
    lace.paintBackStill(log, shape);
    const Perimeter p(shape);
    EXPECT_EQ(int(lace.stitches().size()), int(std::ceil(p.length() / 3.4)));
    EXPECT_EQ(int(lace.beads().size()), int(std::ceil((p.length() - 1.5) / 3)));
    EXPECT_NEAR(lace.stitches().front().y(), 2.7, 1e-6);
    const double c = p.bottomRight() + M_PI * 12 / 4;
    EXPECT_NEAR(lace.bowAt().x(), p.off(c, 1.2).x(), 1e-9);
    EXPECT_NEAR(lace.bowTurn(), -M_PI / 4, 0.05);  // the measure's arcs are polylines
}

TEST(VinesBubbleTest, ASecondVineOnlyAbove120) {
    VinesBubble at120, wider;
    canvas::CallLogCanvas log;
    at120.paintFrontStill(log, shapeOf(120, 50, 12));
    wider.paintFrontStill(log, shapeOf(121, 50, 12));
    // Each vine ends in a bud and has a flower near its start; the corner spray adds a bud and two.
    EXPECT_EQ(at120.buds().size(), 2u);
    EXPECT_EQ(at120.flowers().size(), 3u);
    EXPECT_EQ(wider.buds().size(), 3u);
    EXPECT_EQ(wider.flowers().size(), 4u);
    for (const VinesBubble::Curl& curl : wider.curls()) {
        EXPECT_EQ(curl.points.size(), 19u);
    }
}

TEST(VinesBubbleTest, AVineShorterThan12IsLeftOutButTheSprayStays) {
    VinesBubble vines;
    canvas::CallLogCanvas log;
    vines.paintFrontStill(log, shapeOf(8, 8, 4));
    EXPECT_TRUE(vines.frontStems().empty());
    EXPECT_TRUE(vines.backStems().empty());
    EXPECT_TRUE(vines.curls().empty());
    EXPECT_EQ(vines.leaves().size(), 3u);
    EXPECT_EQ(vines.flowers().size(), 2u);
    EXPECT_EQ(vines.buds().size(), 1u);
}

TEST(VinesBubbleTest, TheMainVineStartsFurtherAlongLongTopEdges) {
    struct Case {
        double width, start;
    };
    // Top edges of 60 and 100 px: the vine starts 6 % and 22 % along them.
    for (const Case& c : {Case{84, 0.06 * 60}, Case{124, 0.22 * 100}}) {
        SCOPED_TRACE(c.width);
        VinesBubble vines;
        canvas::CallLogCanvas log;
        const BubbleShape shape = shapeOf(c.width, 40, 12);
        vines.paintFrontStill(log, shape);
        const Perimeter p(shape);
        const double to = p.top() + p.quarter() + 0.78 * p.side() + 0.2 * p.quarter();
        const double length = to - c.start;
        const int n = int(std::ceil(length / 1.3));
        // The vine's flower sits on its fifth point, still on the top edge.
        EXPECT_NEAR(vines.flowers().front().centre.x(), 12 + c.start + 4 * length / n, 1e-6);
        EXPECT_LE(std::abs(vines.flowers().front().centre.y()), 1.3 + 1e-9);
        EXPECT_EQ(vines.leaves().front().shade, 1);
    }
}

TEST(VinesBubbleTest, LeavesTurnByTheirSwayAtTheStillTime) {
    VinesBubble vines;
    canvas::CallLogCanvas log;
    const BubbleShape shape = shapeOf(304, 85, 12);
    vines.paintFront(log, shape, vines.stillTime());
    const auto& leaves = vines.leaves();
    const auto paths = log.named(QStringLiteral("drawPath"));
    ASSERT_GE(paths.size(), 3 * leaves.size());
    for (size_t i = 0; i < leaves.size(); ++i) {
        SCOPED_TRACE(i);
        const canvas::CanvasCall& fill = paths[3 * i];
        const double expected = leaves[i].angle + 0.14 * std::sin(2.94 - 0.5 * double(i) + leaves[i].phase);
        EXPECT_NEAR(angleDifference(turnOf(fill.transform), expected), 0, 1e-9);
        EXPECT_NEAR(fill.transform.dx(), leaves[i].at.x(), 1e-9);
        EXPECT_NEAR(std::hypot(fill.transform.m11(), fill.transform.m12()), leaves[i].size, 1e-9);
        EXPECT_EQ(fill.shader, canvas::Shader::Kind::Linear);
    }
    // The main vine's and the bottom vine's first leaves both take shade 1; the spray comes last.
    EXPECT_EQ(leaves.front().shade, 1);
    EXPECT_EQ(leaves[leaves.size() - 3].size, 8.6);
    EXPECT_EQ(leaves.back().size, 7.8);
}

}  // namespace
}  // namespace zt::cosmetics
