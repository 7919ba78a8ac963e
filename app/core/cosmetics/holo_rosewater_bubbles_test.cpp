// The holo-foil and rosewater decorations against the values their passes are defined by: the foil's
// and the film's periods, square corners from a radius of 1, the inner line across luminance 0.3 and
// the glints' places; the rose sizes by bubble size, the second rose and water drop by room, the
// petal's window, and the sparkle's window at the still time.

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/holo_foil_bubble.h"
#include "core/cosmetics/rosewater_bubble.h"
#include "core/theme/contrast.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

const QColor kLight(0xE4E8FF);
const QColor kDark(0x1C1B1F);

// After exactly one period the wrapped shift may round to 0 or to just under the period. Both are
// the same picture, so the test accepts either end.
TEST(HoloFoilBubble, BandsReturnToTheirPlaceAtTheirPeriods) {
    EXPECT_EQ(HoloFoilBubble::foilShift(0), 0);
    EXPECT_EQ(HoloFoilBubble::filmShift(0), 0);
    EXPECT_NEAR(HoloFoilBubble::kFoilPeriod, 172.32432432432432, 1e-12);
    const double foilBack = HoloFoilBubble::kFoilPeriod / 8;  // 21.5405…
    EXPECT_NEAR(foilBack, 21.5405405, 1e-6);
    const double foilAt = HoloFoilBubble::foilShift(foilBack);
    EXPECT_TRUE(foilAt < 1e-9 || HoloFoilBubble::kFoilPeriod - foilAt < 1e-9) << foilAt;
    // The film drifts left and its shift is negative, hence the sign. 200 / 5.6 is about 35.7 s,
    // one full period.
    const double filmAt = -HoloFoilBubble::filmShift(200 / 5.6);
    EXPECT_TRUE(filmAt < 1e-9 || 200 - filmAt < 1e-9) << filmAt;
    EXPECT_NEAR(HoloFoilBubble::foilShift(1), 8, 1e-12);
    EXPECT_NEAR(HoloFoilBubble::filmShift(1), -5.6, 1e-12);
}

// The pixel's centre is (1.5, 1.5). With a radius of 10 it lies 8.5·√2 ≈ 12.02 from the corner's
// centre, about 2 outside the arc; with a radius of 1 the ring's inset of 1.75 uses up the whole
// radius.
TEST(HoloFoilBubble, ARadiusOfOneGivesTheFoilSquareCorners) {
    // The foil band covers 0.35 to 3.15 inside the edge: with square corners the pixel at (1, 1) lies
    // on it, with rounded ones it lies outside the bubble.
    for (const auto& [radius, covered] : {std::pair{1.0, true}, std::pair{10.0, false}}) {
        QImage image = canvas::testing::blank(120, 40);
        canvas::RasterCanvas canvas(image);
        HoloFoilBubble foil;
        foil.paintBack(canvas, BubbleShape(QSizeF(120, 40), kLight, radius), 0);
        canvas.end();
        EXPECT_EQ(qAlpha(image.pixel(1, 1)) > 200, covered) << radius;
    }
}

TEST(HoloFoilBubble, TheInnerLineTurnsAtLuminanceThreeTenths) {
    // Greys just below and at 0.3.
    QColor below, at;
    // Walks up the greys so that the two colours end up as neighbours on either side of the
    // threshold: below is overwritten until the first grey at 0.3 or more stops the loop.
    for (int v = 0; v < 256; ++v) {
        const QColor c(v, v, v);
        if (relativeLuminance(c) < 0.3) {
            below = c;
        } else {
            at = c;
            break;
        }
    }
    // The darker neighbour counts as a dark bubble and gets the translucent white line; a
    // luminance of exactly 0.3 would already count as light.
    EXPECT_EQ(HoloFoilBubble::innerLineColour(BubbleShape(QSizeF(100, 40), below, 8)),
              canvas::Color(0x99FFFFFFu));
    EXPECT_EQ(HoloFoilBubble::innerLineColour(BubbleShape(QSizeF(100, 40), at, 8)),
              canvas::Color(0x667E86A8u));
}

TEST(HoloFoilBubble, GlintsSitOnTheFoilRingAtTwoCorners) {
    const auto spots = HoloFoilBubble::glintsOn(BubbleShape(QSizeF(200, 60), kLight, 12));
    // Derives the diagonal step from 1.75 instead of repeating the rounded literal in glintsOn(),
    // so a wrong digit there shows up here. The first glint is expected near (195.25, 4.75).
    const double a = 12 * 0.2928932188134524, d = 1.75 / std::sqrt(2.0);
    EXPECT_NEAR(spots[0].at.x(), 200 - a - d, 1e-9);
    EXPECT_NEAR(spots[0].at.y(), a + d, 1e-9);
    EXPECT_EQ(spots[0].phase, 0);
    EXPECT_NEAR(spots[1].at.x(), a + d, 1e-9);
    EXPECT_NEAR(spots[1].at.y(), 60 - a - d, 1e-9);
    EXPECT_EQ(spots[1].phase, 0.5);
}

// The first two rows each miss one limit by a pixel, 59 in width and 43 in height, and both get
// the small roses. The third meets 60 and 44 exactly and gets the large ones, so both limits must
// be reached. The second leaf is 0.9 of the first: 5.4 for 6 and 6.3 for 7.
TEST(RosewaterBubble, RoseSizesByBubbleSize) {
    struct Row {
        QSizeF size;
        double rose, second, leaf, secondLeaf;
    } rows[] = {{{59, 80}, 7.4, 5.0, 6, 5.4}, {{200, 43}, 7.4, 5.0, 6, 5.4}, {{60, 44}, 8.4, 5.8, 7, 6.3}};
    for (const Row& row : rows) {
        const RosewaterBubble::Layout l(BubbleShape(row.size, kLight, 12));
        SCOPED_TRACE(testing::Message() << row.size.width() << "x" << row.size.height());
        EXPECT_EQ(l.roseR, row.rose);
        EXPECT_EQ(l.secondR, row.second);
        ASSERT_GE(l.leaves.size(), 2u);
        EXPECT_NEAR(l.leaves[0].length, row.leaf, 1e-12);
        EXPECT_NEAR(l.leaves[1].length, row.secondLeaf, 1e-12);
    }
}

// Without room the second rose is absent, its stem stays at the origin and two leaves remain; with
// room a third leaf comes along.
TEST(RosewaterBubble, SecondRoseAndWaterDropNeedRoom) {
    const RosewaterBubble::Layout narrow(BubbleShape(QSizeF(25, 30), kLight, 12));
    EXPECT_FALSE(narrow.second);
    EXPECT_EQ(narrow.leaves.size(), 2u);
    EXPECT_EQ(narrow.secondStem, QPointF(0, 0));
    EXPECT_TRUE(narrow.drops.empty());

    const RosewaterBubble::Layout wide(BubbleShape(QSizeF(200, 80), kLight, 12));
    ASSERT_TRUE(wide.second);
    EXPECT_EQ(wide.leaves.size(), 3u);
    // The roses stand side by side with 0.5 between their radii, measured along x. The drop below
    // sits 2.6 in from the right edge of the 200 wide bubble.
    EXPECT_NEAR(wide.second->x() + wide.secondR + 0.5 + wide.roseR, wide.rose.x(), 1e-9);
    ASSERT_EQ(wide.drops.size(), 1u);
    EXPECT_EQ(wide.drops[0].x(), 197.4);
}

TEST(RosewaterBubble, APetalFallsOnlyFrom12To38SOfEachCycleAndTheStillFrameHasNoSparkle) {
    const RosewaterBubble::Layout l(BubbleShape(QSizeF(200, 60), kLight, 12));
    // Times just before, at and after the window's start, near its end, and again one 8.5 s cycle
    // later, which shows that the window repeats. At 8.4 s the first cycle is still running and
    // its petal is long gone.
    struct Row {
        double t;
        bool petal;
    } rows[] = {{1.19, false}, {1.2, true},         {2.0, true},       {3.7, true},
                {3.81, false}, {8.5 + 1.19, false}, {8.5 + 1.3, true}, {8.4, false}};
    for (const Row& row : rows) {
        EXPECT_EQ(RosewaterBubble::petalAt(l, row.t).has_value(), row.petal) << row.t;
    }
    const auto still = RosewaterBubble::petalAt(l, 2.0);
    ASSERT_TRUE(still);
    // The window lasts 2.6 s from 1.2 s, so at 2.0 s p is 0.8 / 2.6.
    EXPECT_NEAR(still->size, l.roseR * 0.62, 1e-12);  // p ≈ 0.31: full size

    // The sparkle is near its peak at 0.45 s and out by 0.95 s. The check at 2.9 + 0.3 shows it
    // returning in the next 2.9 s cycle.
    EXPECT_EQ(RosewaterBubble::sparkleLevel(2.0), 0);
    EXPECT_GT(RosewaterBubble::sparkleLevel(0.45), 0.99);
    EXPECT_EQ(RosewaterBubble::sparkleLevel(0.95), 0);
    EXPECT_GT(RosewaterBubble::sparkleLevel(2.9 + 0.3), 0);
    RosewaterBubble rose;
    canvas::CallLogCanvas log;
    rose.paintFront(log, BubbleShape(QSizeF(200, 60), kLight, 12), rose.stillTime());
    // With the level at 0 nothing may reach the canvas as vertices, so the still frame stays free
    // of sparkle.
    EXPECT_TRUE(log.named(QStringLiteral("drawVertices")).empty());
}

TEST(RosewaterBubble, AColourChangeRebuildsTheSameLayoutAndTheDewKeepsItsLightColours) {
    RosewaterBubble rose;
    const auto& light = rose.layout(BubbleShape(QSizeF(200, 60), kLight, 12));
    // Copied out, because light may refer to a layout that the calls below rebuild.
    const QPointF dew = light.dew;
    canvas::CallLogCanvas a, b;
    rose.paintFrontStill(a, BubbleShape(QSizeF(200, 60), kLight, 12));
    rose.paintFrontStill(b, BubbleShape(QSizeF(200, 60), kDark, 12));
    EXPECT_EQ(rose.layout(BubbleShape(QSizeF(200, 60), kDark, 12)).dew, dew);
    // Equal counts are asserted first, since the loop indexes both logs together.
    ASSERT_EQ(a.calls().size(), b.calls().size());
    for (size_t i = 0; i < a.calls().size(); ++i) {
        EXPECT_EQ(a.calls()[i].color, b.calls()[i].color) << i;
    }
}

}  // namespace
}  // namespace zt::cosmetics
