// The bubble-set curve helpers and the snowcap, rivets, comic and slime bubbles against the values
// their layouts and passes are defined by: the helpers' small inputs and that the curves pass
// through their points; the snowcap's sparkles, drop cycle and rebuild on a colour change; the
// gears' mesh angle and turn; the comic burst's pop and size; the slime's long drip and its static
// drips by width.

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/bubble_sets.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

// A light and a dark bubble colour; the tests below tell them apart through `dark()` and through
// the comic halo, which is drawn only for the dark one.
const QColor kLight(0xE4E8FF);
const QColor kDark(0x1C1B1F);

BubbleShape shapeOf(double w, double h, double r, const QColor& colour = kLight) {
    return BubbleShape(QSizeF(w, h), colour, r);
}

// The end points of every segment of a path (move, line and curve ends).
std::vector<QPointF> endsOf(const canvas::Path& path) {
    std::vector<QPointF> ends;
    const QPainterPath& q = path.qpath();
    for (int i = 0; i < q.elementCount(); ++i) {
        const QPainterPath::Element e = q.elementAt(i);
        // Qt stores a cubic as one CurveToElement followed by two CurveToDataElements. Skipping
        // the data elements keeps the curve's end from being counted again: a move and one cubic
        // are four elements but give two ends.
        if (e.type != QPainterPath::CurveToDataElement) {
            // A curve's end is its third element.
            if (e.type == QPainterPath::CurveToElement) {
                ends.emplace_back(q.elementAt(i + 2).x, q.elementAt(i + 2).y);
            } else {
                ends.emplace_back(e.x, e.y);
            }
        }
    }
    return ends;
}

TEST(BubbleSetCurves, SmallInputsGiveNothing) {
    const std::vector<QPointF> one = {{1, 2}}, two = {{1, 2}, {5, 6}};
    EXPECT_TRUE(sets::smoothClosed(two).isEmpty());
    EXPECT_TRUE(sets::smoothClosed({}).isEmpty());
    canvas::Path path;
    path.moveTo(one[0]);
    // `smoothRun` expects a path already standing on the first point, so the copy holds that lone
    // move; equality afterwards shows that a single point appends nothing.
    const canvas::Path before = path;
    sets::smoothRun(path, one);
    EXPECT_EQ(path, before);
    const std::vector<canvas::Color> colour = {0xFFFFFFFFu};
    EXPECT_EQ(sets::strip(one, one, colour, colour).vertexCount(), 0);
}

TEST(BubbleSetCurves, CurvesPassThroughTheirPoints) {
    const std::vector<QPointF> points = {{0, 0}, {10, 2}, {14, 9}, {6, 12}, {-2, 6}};
    const auto closed = endsOf(sets::smoothClosed(points));
    // A move to the first point, one segment to each next point and one back.
    ASSERT_EQ(closed.size(), points.size() + 1);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(closed[i], points[i]);
    }
    EXPECT_EQ(closed.back(), points[0]);

    canvas::Path run;
    run.moveTo(points[0]);
    sets::smoothRun(run, points);
    const auto ends = endsOf(run);
    // The move supplies the first end and each later point adds one segment, so five points give 1
    // + 4 ends; unlike the closed curve there is no segment back.
    ASSERT_EQ(ends.size(), points.size());
    EXPECT_EQ(ends.back(), points.back());

    const std::vector<QPointF> bottoms = {{0, 5}, {10, 7}, {14, 14}};
    const std::vector<canvas::Color> tops = {0xFF000000u, 0xFF000000u, 0xFF000000u},
                                     lows = {0x00000000u, 0x00000000u, 0x00000000u};
    const canvas::Vertices mesh = sets::strip(std::span(points).first(3), bottoms, tops, lows);
    EXPECT_EQ(mesh.vertexCount(), 12);  // two quads of two triangles
    // Fixes the vertex order: the third vertex of the first triangle is the lower point of the
    // next column, here (10, 7).
    EXPECT_EQ(mesh.positions()[2], bottoms[1]);
}

TEST(SnowcapBubble, SparklesByWidthAndTheDropCycle) {
    struct Row {
        double width;
        size_t sparkles;
    } rows[] = {{40, 2}, {110, 2}, {110.5, 3}, {600, 3}};
    // 110 and 110.5 sit on either side of the width where the third sparkle appears. The first
    // sparkle moves with the count: 0.32 × 110 = 35.2, but 0.22 × 110.5 = 24.31.
    for (const Row& row : rows) {
        SnowcapBubble snow;
        snow.ensure(shapeOf(row.width, 40, 12));
        ASSERT_EQ(snow.sparkles().size(), row.sparkles) << row.width;
        EXPECT_NEAR(snow.sparkles()[0].x(), (row.sparkles == 2 ? 0.32 : 0.22) * row.width, 1e-9);
        EXPECT_EQ(snow.icicles().size(), 3u);
        EXPECT_EQ(snow.dripFrom(), 1);
    }

    SnowcapBubble snow;
    snow.ensure(shapeOf(304, 85, 12));
    // `drop` and `tips` read the built layout, so `ensure` comes first. Index 1 is the middle
    // icicle, the one `dripFrom` names.
    const QPointF tip = snow.tips()[1];
    const SnowcapBubble::Drop rest = snow.drop(snow.stillTime());
    EXPECT_NEAR(rest.size, 1.013, 0.001);
    EXPECT_NEAR(rest.position.y() - tip.y(), 0.684, 0.001);
    EXPECT_EQ(snow.drop(5.0).size, 1.2);
    // 15.41 s folds to 6.41 s of the 9 s cycle, just before the drop vanishes; 6.43 below is just
    // after.
    EXPECT_GT(snow.drop(9 + 6.41).size, 0);
    for (double m : {6.43, 7.0, 8.99}) {
        EXPECT_EQ(snow.drop(m).size, 0) << m;
        // Times before zero must fold into the cycle as well: 6.43 − 18 = −11.57 has to land on
        // 6.43 again, where a plain remainder would leave −2.57.
        EXPECT_EQ(snow.drop(m - 18).size, 0) << m;
    }

    // At rest the drop shows with its neck; of three sparkles only the second, of two none.
    canvas::CallLogCanvas wide, narrow;
    snow.paintFront(wide, shapeOf(304, 85, 12), snow.stillTime());
    EXPECT_EQ(wide.count("drawPath"), 1 + 2);  // the neck, the second sparkle and its rim
    SnowcapBubble small;
    // No `ensure` here: the pass has to build its own layout before drawing.
    small.paintFront(narrow, shapeOf(100, 40, 12), small.stillTime());
    EXPECT_EQ(narrow.count("drawPath"), 1);
}

TEST(SnowcapBubble, AColourChangeRebuildsTheLayout) {
    SnowcapBubble snow;
    canvas::CallLogCanvas log;
    snow.paintFrontStill(log, shapeOf(200, 50, 12, kLight));
    EXPECT_FALSE(snow.dark());
    // Size and radius stay the same, so only the colour part of the cache key can cause this
    // rebuild.
    snow.paintFrontStill(log, shapeOf(200, 50, 12, kDark));
    EXPECT_TRUE(snow.dark());
    // The mesh is optional, so the test stops here when there is none instead of dereferencing it
    // on the next line.
    ASSERT_TRUE(snow.shadow());
    EXPECT_GT(snow.shadow()->vertexCount(), 0);
}

TEST(RivetsBubble, TheGearsMeshInTheTopRightCorner) {
    struct Row {
        double radius;
        // The mesh angle in radians; its cosine is the gears' horizontal offset over their
        // distance of 9.18. Radius 2 gives (0.586 + 1.556 − 1.4) / 9.18 ≈ 0.081. For radius 12 the
        // same sum would give about 0.40, but the row expects 0.31, so the cosine has an upper
        // limit.
        double angle;
    } rows[] = {
        {0, std::acos((0.7071067811865476 * 2.2 - 1.4) / 9.18)},  // nearly straight below
        {2, std::acos((2 * 0.2928932188134524 + 0.7071067811865476 * 2.2 - 1.4) / 9.18)},
        {12, std::acos(0.31)},
    };
    for (const Row& row : rows) {
        RivetsBubble rivets;
        rivets.ensure(shapeOf(200, 60, row.radius));
        EXPECT_NEAR(rivets.meshAngle(), row.angle, 1e-9) << row.radius;
        const QPointF d = rivets.gear2Centre() - rivets.gear1Centre();
        // The distance must stay 9.18 at every radius or the teeth no longer mesh; y grows
        // downwards, so a positive d.y puts the small gear below the large one.
        EXPECT_NEAR(std::hypot(d.x(), d.y()), 9.18, 1e-9);
        EXPECT_GT(d.y(), 0);
        EXPECT_EQ(rivets.rivets().size(), 11u);
    }
    EXPECT_NEAR(std::acos(0.31), 1.256, 0.001);
    EXPECT_NEAR(RivetsBubble::turn(1.0), M_PI / 8, 1e-12);

    // The small gear turns the other way 10/7 as fast.
    const double a0 = RivetsBubble::smallTurn(0, 1.2), a1 = RivetsBubble::smallTurn(0.7, 1.2);
    // Taking the difference of two turns cancels the offset that comes from the mesh angle; 0.7
    // rad of the large gear becomes −1 rad of the small one.
    EXPECT_NEAR(a1 - a0, -0.7 * 10 / 7, 1e-12);
}

TEST(RivetsBubble, AColourChangeRebuildsAndSwitchesTheVariant) {
    RivetsBubble rivets;
    canvas::CallLogCanvas log;
    rivets.paintFrontStill(log, shapeOf(200, 60, 12, kLight));
    EXPECT_FALSE(rivets.dark());
    // The colour changes between two different passes, so the moving pass must check the key
    // itself and not rely on the still pass having run.
    rivets.paintFront(log, shapeOf(200, 60, 12, kDark), 0);
    EXPECT_TRUE(rivets.dark());
}

TEST(ComicBubble, TheBurstPopsOnceEveryEightSeconds) {
    struct Row {
        double t;
        // The pop overshoots to 1.12 at 0.16 s along a quarter sine (0.08 s is half way, about
        // 0.79), settles at 1 and is gone by 1.15 s. 8.16 and −7.84 both fold to 0.16, and 9.2
        // folds to 1.2, past the end.
        double pop;
    } rows[] = {{0.16, 1.12},  {0.08, 1.12 * std::sin(M_PI / 4)},
                {0.5, 1},      {1.15, 0},
                {3, 0},        {8.16, 1.12},
                {-7.84, 1.12}, {9.2, 0}};
    for (const Row& row : rows) {
        EXPECT_NEAR(ComicBubble::popAt(row.t), row.pop, 1e-9) << row.t;
    }
    ComicBubble comic;
    for (double t : {3.0, 1.16, 8 + 5.0}) {
        canvas::CallLogCanvas log;
        comic.paintFront(log, shapeOf(200, 60, 12), t);
        // While the pop is 0 the pass must leave the log wholly empty, not merely draw a burst of
        // size zero.
        EXPECT_TRUE(log.calls().empty()) << t;
    }
    canvas::CallLogCanvas log;
    comic.paintFront(log, shapeOf(200, 60, 12), 0.5);
    EXPECT_EQ(log.count("drawPath"), 3);
}

TEST(ComicBubble, TheBurstKeepsWithinTheRoomAboveTheBubble) {
    ComicBubble square;
    square.ensure(shapeOf(200, 60, 0));
    // The centre lies 1.5 px out from the square corner along its diagonal: 1.5 × 0.7071 = 1.0607
    // on each axis.
    EXPECT_NEAR(square.popCentre().x(), 201.0607, 1e-4);
    EXPECT_NEAR(square.popCentre().y(), -1.0607, 1e-4);
    EXPECT_NEAR(square.popScale(), 4.264, 0.001);
    ComicBubble round;
    round.ensure(shapeOf(200, 60, 12));
    // A 12 px corner arc has its middle 12 × 0.293 ≈ 3.5 px below the top edge, which leaves more
    // room above, so the scale reaches its full 6.
    EXPECT_EQ(round.popScale(), 6);

    // The dots keep inside the outline shrunk by 1.3, in the bottom-left corner.
    const BubbleShape shape = shapeOf(200, 60, 12);
    ComicBubble comic;
    comic.ensure(shape);
    // One path holds all the dots, so its bounds cover every dot at once.
    const QRectF dots = comic.dots().bounds();
    EXPECT_GE(dots.left(), 1.3 - 1e-6);
    EXPECT_LE(dots.bottom(), 60 - 1.3 + 1e-6);
    EXPECT_LT(dots.right(), 29);
    // Only dark bubbles get the halo.
    canvas::CallLogCanvas light, dark;
    comic.paintFrontStill(light, shape);
    comic.paintFrontStill(dark, shapeOf(200, 60, 12, kDark));
    EXPECT_EQ(light.count("drawPath"), 1);
    EXPECT_EQ(dark.count("drawPath"), 2);
}

TEST(SlimeBubble, TheLongDripStretchesAndSnapsBack) {
    struct Row {
        double t;
        double reach;
        double neck;
        // Blob size grows by 0.023 per px of reach from 2.05 at 6.5, while the necks thin as 1.25
        // × √(6.5 / reach): a reach of 19 gives 0.731. The rows at 0 and 8.4 agree, so the cycle
        // closes without a jump, and the pair round 5.2 shows the stretch and the snap meeting at
        // 19.
        double blob;
    } rows[] = {{2, 8.963, 1.064, 2.107},
                {0, 6.5, 1.25, 2.05},
                {8.4, 6.5, 1.25, 2.05},
                {5.2 - 1e-12, 19, 0.731, 2.337},
                {5.2, 19, 0.731, 2.337}};
    for (const Row& row : rows) {
        const SlimeBubble::LongDrip d = SlimeBubble::longDrip(row.t);
        EXPECT_NEAR(d.reach, row.reach, 0.001) << row.t;
        EXPECT_NEAR(d.neck, row.neck, 0.001) << row.t;
        EXPECT_NEAR(d.blob, row.blob, 0.001) << row.t;
    }
    // About 0.27 s after the snap it swings back to its shortest.
    double shortest = 100, at = 0;
    // Scans the swing in 1 ms steps; the strict comparison keeps the first time at which the
    // shortest reach occurs.
    for (double t = 5.2; t < 6; t += 0.001) {
        if (SlimeBubble::longDrip(t).reach < shortest) {
            shortest = SlimeBubble::longDrip(t).reach;
            at = t;
        }
    }
    // 3.55 is less than the 6.5 the cycle starts from, so the snap overshoots before it settles.
    EXPECT_NEAR(shortest, 3.55, 0.02);
    EXPECT_NEAR(at - 5.2, 0.27, 0.02);
    // The table's square-root pattern would give about 1.69 at this reach; the expected 1.494
    // means the neck stops widening before that.
    EXPECT_NEAR(SlimeBubble::longDrip(at).neck, 1.494, 0.002);
}

TEST(SlimeBubble, StaticDripsByWidthAndOnlyTheMovingFrontPassDraws) {
    struct Row {
        double width;
        size_t least;
        size_t most;
    } rows[] = {{39.5, 0, 0}, {40, 1, 1}, {59, 1, 1}, {304, 1, 2}};
    for (const Row& row : rows) {
        SlimeBubble slime;
        canvas::CallLogCanvas log;
        const BubbleShape shape = shapeOf(row.width, 60, 12);
        slime.paintBackStill(log, shape);
        slime.paintBack(log, shape, 1);
        slime.paintFrontStill(log, shape);
        // Checked before the moving front pass because all four passes share one log.
        EXPECT_TRUE(log.calls().empty());
        // This pass also builds the layout, so the drips and edges can be read only after it.
        slime.paintFront(log, shape, slime.stillTime());
        EXPECT_GE(slime.drips().size(), row.least) << row.width;
        EXPECT_LE(slime.drips().size(), row.most) << row.width;
        EXPECT_GE(slime.outer().size(), 21u);
        // Outer and inner edge samples come in pairs, so the two rows must stay equally long.
        EXPECT_EQ(slime.outer().size(), slime.inner().size());
        EXPECT_FALSE(slime.outline().isEmpty());
    }
}

}  // namespace
}  // namespace zt::cosmetics
