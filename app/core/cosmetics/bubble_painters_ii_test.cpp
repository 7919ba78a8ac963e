// Frost, spiderweb, whiskers and silver lining against the values their layouts and passes are
// defined by: the fern scale by size, where ferns may grow and that a colour keeps the geometry; the
// webs by size, the edge stretch through the outline's start and the dew twinkle's window; the ears'
// places, the whisker height and which ear twitches when; the cloud's puff rhythm, its top limit
// and its rim shade by lightness.

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/bubble_painters.h"
#include "core/cosmetics/bubble_sets.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

// Builds painters at chosen sizes, corner radii and times, runs a paint pass or `ensure`, then
// reads the resulting geometry back through accessors. Expectations are mostly literal numbers
// placed on or just beside a threshold, so a changed constant or comparison shows up as one
// failing row. Drawing goes to a `CallLogCanvas`, whose recorded calls are counted or compared by
// colour instead of looking at pixels. Painter objects are reused within a test where state
// carried from one pass to the next is the point, and created per row where it must not matter.
const QColor kLight(0xE4E8FF);
const QColor kDark(0x1C1B1F);

// Takes the radius before the colour, the reverse of the `BubbleShape` constructor, so that the
// colour can default to `kLight`.
BubbleShape shapeOf(double w, double h, double r, const QColor& colour = kLight) {
    return BubbleShape(QSizeF(w, h), colour, r);
}

// Qt stores a cubic as its end point plus two control points, each an element of its own, so for
// curved paths this returns control points as well as points on the line.
std::vector<QPointF> pointsOf(const canvas::Path& path) {
    std::vector<QPointF> points;
    const QPainterPath& q = path.qpath();
    for (int i = 0; i < q.elementCount(); ++i) {
        points.emplace_back(q.elementAt(i).x, q.elementAt(i).y);
    }
    return points;
}

// The rows fit the shorter side over 46, held within 0.62..1: 34.5 / 46 = 0.75, while 23 / 46 =
// 0.5 is raised to 0.62. {200, 20} and {23, 60} make the shorter side first the height, then the
// width.
TEST(FrostBubble, FernScaleFollowsTheShorterSide) {
    struct Row {
        QSizeF size;
        double scale;
    } rows[] = {{{46, 46}, 1.0}, {{300, 80}, 1.0}, {{200, 20}, 0.62}, {{23, 60}, 0.62}, {{100, 34.5}, 0.75}};
    for (const Row& row : rows) {
        EXPECT_NEAR(FrostBubble::fernScale(row.size), row.scale, 1e-12)
            << row.size.width() << "x" << row.size.height();
    }
}

TEST(FrostBubble, AFernStoppedOnItsFirstStepGetsNoLength) {
    const BubbleShape shape = shapeOf(200, 60, 12);
    const QRectF box(QPointF(12, 8), QPointF(188, 52));
    // Straight into the box from just outside it, and straight out through the outline.
    EXPECT_EQ(FrostBubble::fit(QPointF(12.2, 20), QPointF(1, 0), box, shape, 10), 0.0);
    EXPECT_EQ(FrostBubble::fit(QPointF(100, 0.9), QPointF(0, -1), box, shape, 10), 0.0);
    // Free growth ends on the first half-pixel at or past the wanted length.
    EXPECT_EQ(FrostBubble::fit(QPointF(3, 30), QPointF(1, 0), box, shape, 4.2), 4.5);
}

TEST(FrostBubble, FernsGrowOnlyFromTheTopLeftAndBottomRightAndKeepTheirGeometryAcrossColours) {
    FrostBubble frost;
    canvas::CallLogCanvas log;
    const BubbleShape light = shapeOf(240, 70, 14);
    frost.paintBackStill(log, light);
    ASSERT_FALSE(frost.glintSpots().empty());
    for (const QPointF& p : pointsOf(frost.spines())) {
        // Nothing near the top-right or bottom-left corners, nothing in the middle of an edge.
        const bool topLeft = p.x() < 60 && p.y()<50, bottomRight = p.x()> 180 && p.y() > 20;
        EXPECT_TRUE(topLeft || bottomRight) << p.x() << "," << p.y();
    }
    const QPointF flake = frost.flakeAt();
    EXPECT_GT(flake.x(), 230);
    EXPECT_LT(flake.y(), 5);

    // Held as a value, so the comparison after the dark pass is against the light geometry and not
    // the painter's current path with itself.
    const canvas::Path spines = frost.spines();
    frost.paintBackStill(log, shapeOf(240, 70, 14, kDark));
    EXPECT_EQ(frost.spines(), spines);
    // A new painter whose first call is the front pass must lay out the same spines, so no back
    // pass has to come first.
    FrostBubble fresh;
    fresh.paintFront(log, shapeOf(240, 70, 14, kDark), 0);
    EXPECT_EQ(fresh.spines(), spines);
}

TEST(SpiderwebBubble, WebsBySize) {
    struct Row {
        QSizeF size;
        int spokes;
        int webs;
    } rows[] = {{{200, 60}, 7, 2}, {{90, 20}, 5, 2}, {{30, 20}, 5, 1}};
    // {90, 20} has the lower spoke count but still two webs, so the two are decided at different
    // sizes. The second web adds four spoke ends whatever the first has: 7 + 4 = 11, 5 + 4 = 9,
    // and 5 alone.
    for (const Row& row : rows) {
        SpiderwebBubble web;
        canvas::CallLogCanvas log;
        web.paintBackStill(log, BubbleShape(row.size, kLight, 8));
        EXPECT_EQ(web.spokeCount(), row.spokes) << row.size.width();
        EXPECT_EQ(web.webs(), row.webs) << row.size.width();
        EXPECT_EQ(int(web.spokeEnds().size()), row.spokes + (row.webs == 2 ? 4 : 0));
    }
}

TEST(SpiderwebBubble, AlongTakesTheShortWayThroughTheStart) {
    const BubbleShape shape = shapeOf(200, 60, 10);
    const Perimeter p(shape);
    // Just left of the top edge's start, on the top-left corner, to just right of it.
    const auto points = SpiderwebBubble::along(p, p.at(-6), p.at(6));
    EXPECT_LE(points.size(), 14u);
    for (const QPointF& point : points) {
        EXPECT_LT(point.y(), 5);
        EXPECT_LT(point.x(), 20);
    }
    EXPECT_GE(points.size(), 3u);
}

TEST(SpiderwebBubble, TheFirstDropFlashesOnlyBetweenZeroAndSevenTenths) {
    EXPECT_EQ(SpiderwebBubble::twinkle(0, 0), 0);
    EXPECT_GT(SpiderwebBubble::twinkle(0, 0.35), 0.99);
    EXPECT_GT(SpiderwebBubble::twinkle(0, 0.1), 0);
    EXPECT_EQ(SpiderwebBubble::twinkle(0, 0.71), 0);
    EXPECT_EQ(SpiderwebBubble::twinkle(0, 3.0), 0);
    // The flash comes back after 3.9 s, again at its height 0.35 s in.
    EXPECT_GT(SpiderwebBubble::twinkle(0, 3.9 + 0.35), 0.99);
}

TEST(WhiskersBubble, EarsStandOnTheTopEdge) {
    struct Row {
        double r;
        double x;
    } rows[] = {{20, 15.2}, {0, 7}, {3, 7}};
    // The rows fit max(7, 0.76 r): 0.76 × 20 = 15.2, while radius 3 would give 2.28 and is held at
    // 7. The right ear mirrors the left about the middle.
    for (const Row& row : rows) {
        WhiskersBubble cat;
        canvas::CallLogCanvas log;
        const BubbleShape shape = shapeOf(200, 60, row.r);
        cat.paintBack(log, shape, 0);
        ASSERT_EQ(cat.ears().size(), 2u);
        EXPECT_NEAR(cat.ears()[0].x(), row.x, 1e-9);
        EXPECT_NEAR(cat.ears()[1].x(), 200 - row.x, 1e-9);
        EXPECT_NEAR(cat.ears()[0].y(), shape.topAt(row.x), 1e-9);
    }
    WhiskersBubble cat;
    canvas::CallLogCanvas log;
    cat.paintBack(log, shapeOf(200, 60, 20), 0);
    // A literal check beside the `topAt` one, which would follow any error in the shape itself: at
    // x = 15.2 the radius 20 arc lies 20 - sqrt(20² - 4.8²) ≈ 0.58 below the top.
    EXPECT_NEAR(cat.ears()[0].y(), 0.58, 0.01);
}

TEST(WhiskersBubble, WhiskerHeight) {
    struct Row {
        double h;
        double r;
        double y;
    } rows[] = {{30, 12, 16.6}, {60, 12, 46.6}, {60, 4, 50}, {60, 0, 50}, {60, 16, 45}, {60, 30, 45}};
    // The rows fit h - clamp(r + 1.4, 10, 15): radius 12 gives 60 - 13.4 = 46.6, radius 4 stops at
    // 60 - 10 = 50, and radii 16 and 30 both stop at 60 - 15 = 45.
    for (const Row& row : rows) {
        EXPECT_NEAR(WhiskersBubble::whiskerY(shapeOf(200, row.h, row.r)), row.y, 1e-9)
            << row.h << " " << row.r;
    }
}

TEST(WhiskersBubble, EarsTakeTurnsToTwitch) {
    const auto right = WhiskersBubble::flick(3.4);
    EXPECT_EQ(right.ear, 1);
    EXPECT_NEAR(right.amount, 1.0, 0.01);
    const auto left = WhiskersBubble::flick(9.8);
    EXPECT_EQ(left.ear, 0);
    EXPECT_NEAR(left.amount, 1.0, 0.01);
    EXPECT_LT(WhiskersBubble::flick(2.6).amount, 1e-6);
    // Whiskers: the left side twitches in the first 5.2 s window, the right one in the next.
    const auto sway = [](int side, int j, double t) {
        // The slow sway without any twitch, repeated here so that the twitch can be seen as the
        // difference from it. Changing the sway in `bend` means changing it here too.
        return 0.28 * std::sin(1.5 * t + 1.9 * side + 1.3 * j) +
               0.12 * std::sin(3.3 * t + 2.2 * j + 0.7 * side);
    };
    for (double t : {0.2, 0.5}) {
        EXPECT_GT(std::abs(WhiskersBubble::bend(0, 1, t) - sway(0, 1, t)), 0.01) << t;
        // Equality to within a few rounding units: the side whose turn it is not must add nothing,
        // not merely a small remainder.
        EXPECT_DOUBLE_EQ(WhiskersBubble::bend(1, 1, t), sway(1, 1, t)) << t;
        EXPECT_DOUBLE_EQ(WhiskersBubble::bend(0, 1, t + 5.2), sway(0, 1, t + 5.2)) << t;
        EXPECT_GT(std::abs(WhiskersBubble::bend(1, 1, t + 5.2) - sway(1, 1, t + 5.2)), 0.01) << t;
    }
}

TEST(SilverLiningBubble, PuffRhythmAndTopLimit) {
    for (const QSizeF size : {QSizeF(120, 34), QSizeF(304, 85), QSizeF(40, 50)}) {
        SilverLiningBubble cloud;
        const BubbleShape shape(size, kLight, 12);
        cloud.ensure(shape);
        const auto& puffs = cloud.puffs();
        ASSERT_GT(puffs.size(), 3u);
        // Compares neighbours in list order; the last puff is not compared with the first.
        for (size_t i = 1; i < puffs.size(); ++i) {
            EXPECT_FALSE(puffs[i - 1].big && puffs[i].big) << i;
        }
        for (double t = 0; t < 16; t += 0.25) {
            // Called for its effect on `edgePoints()`, which is read right after for the same t.
            // Negative y lies above the bubble's top edge, so the cloud may rise at most 3.9 over
            // it at each sampled time.
            cloud.silhouette(t);
            for (const QPointF& p : cloud.edgePoints()) {
                EXPECT_GE(p.y(), -3.9 - 1e-9);
            }
        }
    }
}

TEST(SilverLiningBubble, ADarkBubbleDrawsNoRimShadeAndAColourChangeRebuilds) {
    SilverLiningBubble cloud;
    canvas::CallLogCanvas light;
    cloud.paintBack(light, shapeOf(200, 50, 12), 0);
    EXPECT_GT(cloud.rimShade().alpha(), 0);
    const int lightFills = int(light.named(QStringLiteral("drawPath")).size());
    const auto puffs = cloud.puffs().size();

    canvas::CallLogCanvas dark;
    // Same painter, same size and radius, only the colour differs, so the rim shade has to follow
    // the colour and not just the geometry. The one missing `drawPath` is the shade's fill.
    cloud.paintBack(dark, shapeOf(200, 50, 12, kDark), 0);
    EXPECT_EQ(cloud.rimShade().alpha(), 0);
    EXPECT_EQ(int(dark.named(QStringLiteral("drawPath")).size()), lightFills - 1);
    EXPECT_EQ(cloud.puffs().size(), puffs);
    EXPECT_NE(cloud.lining(), canvas::Color(0));
}

TEST(GildedBubble, RosetteRubyAndBeadGapFromExactly120Wide) {
    for (double w : {119.0, 120.0}) {
        GildedBubble gold;
        gold.ensure(shapeOf(w, 50, 12));
        const bool wide = w >= 120;
        EXPECT_EQ(gold.wide(), wide);
        EXPECT_EQ(gold.pieces().size(), wide ? 5u : 4u);
        bool inGap = false;
        for (const QPointF& p : gold.pearls()) {
            // Within 7 px of the middle and in the lower half of the 50 px height, where the wide
            // layout leaves out its pearls and the narrow one runs them through.
            inGap = inGap || (std::abs(p.x() - w / 2) < 7 && p.y() > 25);
        }
        EXPECT_EQ(inGap, !wide) << w;
        canvas::CallLogCanvas log;
        gold.paintFront(log, shapeOf(w, 50, 12), 6.51);  // no glint; the ruby's twinkle at its height
        EXPECT_EQ(log.calls().empty(), !wide) << w;
    }
}

TEST(GildedBubble, ShellsAndTendrilsByCornerRadiusAndSize) {
    struct Row {
        QSizeF size;
        double r;
        double offset;
        double shell;
        bool across;
        bool down;
    } rows[] = {
        {{200, 60}, 0, 4.6, 5.4, true, true},
        {{200, 60}, 4.1, 4.6, 5.4, true, true},
        {{200, 35.6}, 4, 4.6, 5.4, true, false},
        {{200, 35.7}, 4, 4.6, 5.4, true, true},
        {{36.6, 60}, 4, 4.6, 5.4, false, true},
        {{36.7, 60}, 4, 4.6, 5.4, true, true},
        {{300, 200}, 12, 6.913856428626274, 4.6420481585656255, true, true},
        {{300, 200}, 22.5, 9.989235226167523, 3.0, true, true},
    };
    // Up to radius 4.1 the offset stays at 4.6. Beyond that it grows by 1 - 1/√2 ≈ 0.293 per unit
    // of radius, as the arc's diagonal point moves in from the edges: 10.5 more radius adds 3.075,
    // from 6.914 to 9.989. The pairs 35.6/35.7 high and 36.6/36.7 wide straddle the sizes at which
    // each tendril direction appears.
    for (const Row& row : rows) {
        GildedBubble gold;
        gold.ensure(BubbleShape(row.size, kLight, row.r));
        SCOPED_TRACE(testing::Message() << row.size.width() << "x" << row.size.height() << " r " << row.r);
        EXPECT_NEAR(gold.shellOffset(), row.offset, 1e-9);
        EXPECT_NEAR(gold.shellSize(), row.shell, 1e-9);
        EXPECT_EQ(gold.horizontalTendrils(), row.across);
        EXPECT_EQ(gold.verticalTendrils(), row.down);
    }
}

TEST(GildedBubble, TheGlintSweepsTheFirst3575MsOfEvery82S) {
    GildedBubble gold;
    gold.ensure(shapeOf(200, 60, 12));
    const auto late = gold.glint(3.5);
    ASSERT_TRUE(late);
    EXPECT_NEAR(late->strength, std::pow(std::sin(M_PI * 3.5 / 3.575), 2), 1e-9);
    EXPECT_NEAR(late->strength, 0.004, 0.0005);
    EXPECT_FALSE(gold.glint(3.58));
    EXPECT_FALSE(gold.glint(8.1));
    EXPECT_FALSE(gold.glint(8.2 + 3.58));
    const auto still = gold.glint(1.5);
    ASSERT_TRUE(still);
    // The tolerance is wider here because 1.5 / 3.575 is 0.4196, not exactly 0.42.
    EXPECT_NEAR(still->strength, std::pow(std::sin(0.42 * M_PI), 2), 1e-3);
    // Drawn at full paint opacity: the same time gives the same calls whatever was drawn before.
    canvas::CallLogCanvas a, b;
    gold.paintFront(a, shapeOf(200, 60, 12), 1.5);
    // Only there to leave the painter's paints in another state before the repeat; what it logs in
    // `b` is not compared.
    gold.paintFrontStill(b, shapeOf(200, 60, 12));
    canvas::CallLogCanvas c;
    gold.paintFront(c, shapeOf(200, 60, 12), 1.5);
    // Has to stop the test on a mismatch, since the loop indexes both logs by the length of the
    // first.
    ASSERT_EQ(a.calls().size(), c.calls().size());
    for (size_t i = 0; i < a.calls().size(); ++i) {
        EXPECT_EQ(a.calls()[i].color, c.calls()[i].color) << i;
    }
}

}  // namespace
}  // namespace zt::cosmetics
