/*
 * Checks outlines mainly through their geometry: start points, signed area, arc length and
 * positions along the contour. Most path tests flatten or measure the result, so they lean on the
 * measuring code as well, which has its own tests at the end with lengths that can be worked out
 * by hand. Tolerances are wider where curves are involved, because flattened curves are slightly
 * short.
 */
#include "libs/canvas/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "libs/canvas/path_measure.h"

namespace zt::canvas {
namespace {

constexpr double kPi = std::numbers::pi;

// The path must not be empty, as element 0 is read without a check.
QPointF firstPoint(const Path& path) {
    return {path.qpath().elementAt(0).x, path.qpath().elementAt(0).y};
}

// Twice the signed area of the flattened contour: positive when it runs clockwise on screen (y down).
double signedArea2(const Path& path) {
    const auto contours = flattenPath(path.qpath(), 0.01);
    double sum = 0;
    for (const auto& c : contours) {
        for (size_t i = 0; i < c.size(); ++i) {
            const QPointF a = c[i];
            const QPointF b = c[(i + 1) % c.size()];
            // The shoelace sum; the modulo joins the last point to the first, so open contours
            // count as closed. The unit square (0, 0), (1, 0), (1, 1), (0, 1) gives +2.
            sum += a.x() * b.y() - b.x() * a.y();
        }
    }
    return sum;
}

void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << "x";
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << "y";
}

TEST(PathTest, ShapesRunClockwiseFromTheirFixedStart) {
    const QRectF box(10, 20, 100, 60);
    struct Case {
        const char* name;
        Path path;
        QPointF start;
    };
    Path rect;
    rect.addRect(box);
    Path oval;
    oval.addOval(box);
    Path circle;
    circle.addCircle(QPointF(50, 50), 25);
    Path rrect;
    rrect.addRRect(RRect::fromRectAndRadius(box, 12));
    Path pill;
    pill.addRRect(RRect::fromRectAndRadius(box, 100));  // radii clamp to a stadium
    // Expected starts: the oval's right end is 10 + 100 at mid-height, the circle's is 50 + 25,
    // and the rounded box starts 12 above its bottom at 80. For the stadium, radius 100 shrinks to
    // half the height, 30, so it starts at 80 − 30 = 50.
    const Case cases[] = {
        {"rect", rect, QPointF(10, 20)},     {"oval", oval, QPointF(110, 50)},
        {"circle", circle, QPointF(75, 50)}, {"rrect", rrect, QPointF(10, 80 - 12)},
        {"stadium", pill, QPointF(10, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(firstPoint(c.path), c.start);
        EXPECT_GT(signedArea2(c.path), 0);
    }
}

TEST(PathTest, RoundedRectOutlineGoesUpTheLeftSideFirst) {
    Path path;
    path.addRRect(RRect::fromRectAndRadius(QRectF(0, 0, 100, 50), 10));
    // A copy, not a reference: the PathMeasure is a temporary and takes its contours with it at
    // the end of the statement.
    const PathMetric metric = PathMeasure(path).contours().front();
    // The outline starts at (0, 40) and runs straight up to (0, 10), so offset 1 is still on the
    // left side and y decreases.
    const auto t = metric.tangentForOffset(1.0);
    ASSERT_TRUE(t);
    expectNear(t->vector, QPointF(0, -1), 1e-9);
    EXPECT_TRUE(metric.isClosed());
    // Straight sides of 100 − 20 and 50 − 20, twice each, and four quarter circles that make one
    // full circle of radius 10.
    const double expected = 2 * (80 + 30) + 2 * kPi * 10;
    EXPECT_NEAR(metric.length(), expected, expected * 2e-4);
}

TEST(PathTest, ArcsUseRadiansClockwiseOnScreen) {
    const QRectF oval(-10, -10, 20, 20);
    struct Case {
        double start;
        double sweep;
        QPointF from;
        QPointF to;
    };
    const Case cases[] = {
        {-kPi / 2, kPi / 2, QPointF(0, -10), QPointF(10, 0)},  // top, a quarter clockwise to the right
        {0, kPi / 2, QPointF(10, 0), QPointF(0, 10)},          // right to bottom
        {0, -kPi / 2, QPointF(10, 0), QPointF(0, -10)},        // negative sweeps turn back
        {kPi, 2 * kPi, QPointF(-10, 0), QPointF(-10, 0)},      // a full turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Path path;
        path.addArc(oval, c.start, c.sweep);
        expectNear(firstPoint(path), c.from, 1e-6);
        expectNear(path.qpath().currentPosition(), c.to, 1e-6);
        // Half way round lies at the middle angle.
        const PathMetric m = PathMeasure(path).contours().front();
        // On a circle, half the length is half the sweep. The full turn from π reaches 2π, the
        // point (10, 0), which tells it apart from an arc that never left its start.
        const double mid = c.start + c.sweep / 2;
        expectNear(m.tangentForOffset(m.length() / 2)->position,
                   QPointF(10 * std::cos(mid), 10 * std::sin(mid)), 0.02);
    }
}

TEST(PathTest, ArcToJoinsTheCurrentPointUnlessForcedToMove) {
    Path joined;
    joined.moveTo(0, 0);
    // The oval's centre is (15, 0), so angle π is (10, 0), and a line from the origin to there
    // keeps everything in one contour.
    joined.arcTo(QRectF(10, -5, 10, 10), kPi, kPi / 2);
    EXPECT_EQ(PathMeasure(joined).contours().size(), 1u);
    Path moved;
    moved.moveTo(0, 0);
    // Gives the first contour some length; a lone starting point would not be counted by
    // PathMeasure.
    moved.lineTo(1, 0);
    moved.arcTo(QRectF(10, -5, 10, 10), kPi, kPi / 2, true);
    EXPECT_EQ(PathMeasure(moved).contours().size(), 2u);
}

TEST(PathTest, ArcToPointPicksTheArcByDirectionAndSize) {
    struct Case {
        bool largeArc;
        bool clockwise;
        QPointF middle;
    };
    // From (0, 0) to (20, 0) on a circle of radius 10: clockwise over the top, anticlockwise under it.
    const Case cases[] = {
        {false, true, QPointF(10, -10)},
        {false, false, QPointF(10, 10)},
        {true, true, QPointF(10, -10)},  // the two candidate circles coincide at this radius
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clockwise);
        Path path;
        path.moveTo(0, 0);
        // The chord of 20 equals the diameter, so the centre is (10, 0) whichever arc size is
        // asked for, and direction alone decides between top and bottom.
        path.arcToPoint(QPointF(20, 0), QSizeF(10, 10), 0, c.largeArc, c.clockwise);
        expectNear(path.qpath().currentPosition(), QPointF(20, 0), 1e-9);
        const PathMetric m = PathMeasure(path).contours().front();
        EXPECT_NEAR(m.length(), kPi * 10, 0.01);
        expectNear(m.tangentForOffset(m.length() / 2)->position, c.middle, 0.02);
    }
    // A radius of 30 leaves a small and a large arc; the large one is longer than half its circle.
    Path small;
    small.moveTo(0, 0);
    small.arcToPoint(QPointF(20, 0), QSizeF(30, 30), 0, false, true);
    Path large;
    large.moveTo(0, 0);
    large.arcToPoint(QPointF(20, 0), QSizeF(30, 30), 0, true, true);
    // The small arc spans about 0.68 radians, 20.4 units long, just over the chord of 20.
    EXPECT_LT(PathMeasure(small).length(), 22);
    // The large arc spans about 5.60 radians, some 168 units, against 94 for half the circle.
    EXPECT_GT(PathMeasure(large).length(), kPi * 30);
    // A zero radius is a straight line.
    Path line;
    line.moveTo(0, 0);
    line.arcToPoint(QPointF(3, 4));
    EXPECT_NEAR(PathMeasure(line).length(), 5, 1e-12);
}

TEST(PathTest, NonZeroIsTheDefaultSoClockwiseShapesUnite) {
    Path path;
    path.addCircle(QPointF(0, 0), 10);
    path.addCircle(QPointF(8, 0), 10);
    EXPECT_EQ(path.fillType(), FillType::NonZero);
    // (4, 0) lies inside both circles. Both run clockwise, so its winding number is 2: filled
    // under non-zero, but a hole under even-odd.
    EXPECT_TRUE(path.contains(QPointF(4, 0)));
    path.setFillType(FillType::EvenOdd);
    EXPECT_FALSE(path.contains(QPointF(4, 0)));
}

TEST(PathTest, CombineGivesTheAreaOfEachOperation) {
    Path a;
    a.addRect(QRectF(0, 0, 10, 10));
    Path b;
    b.addRect(QRectF(5, 0, 10, 10));
    // One probe for each region: the squares cover x from 0 to 10 and from 5 to 15, so x = 2, 7
    // and 12 fall in the first alone, in both and in the second alone. The flags in Case follow
    // that order.
    const QPointF onlyA(2, 5);
    const QPointF both(7, 5);
    const QPointF onlyB(12, 5);
    struct Case {
        PathOp op;
        bool a;
        bool both;
        bool b;
    };
    const Case cases[] = {
        {PathOp::Union, true, true, true},        {PathOp::Intersect, false, true, false},
        {PathOp::Difference, true, false, false}, {PathOp::ReverseDifference, false, false, true},
        {PathOp::Xor, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.op));
        const Path r = Path::combine(c.op, a, b);
        EXPECT_EQ(r.contains(onlyA), c.a);
        EXPECT_EQ(r.contains(both), c.both);
        EXPECT_EQ(r.contains(onlyB), c.b);
    }
}

TEST(PathMeasureTest, CircleLengthIsTwoPiR) {
    // The radii reach different parts of the tolerance rule: 1 and 37.5 scale with size, to 0.0002
    // and 0.0075, while 500 hits the cap of 0.01.
    for (double r : {1.0, 37.5, 500.0}) {
        SCOPED_TRACE(r);
        Path circle;
        circle.addCircle(QPointF(3, 4), r);
        const PathMeasure measure(circle);
        // ASSERT, not EXPECT, because front() on an empty vector would be undefined.
        ASSERT_EQ(measure.contours().size(), 1u);
        EXPECT_NEAR(measure.contours().front().length(), 2 * kPi * r, 2 * kPi * r * 2e-4);
        EXPECT_TRUE(measure.contours().front().isClosed());
    }
}

TEST(PathMeasureTest, TangentsExtractsAndPinning) {
    Path open;
    open.moveTo(0, 0);
    open.lineTo(10, 0);
    open.lineTo(10, 10);
    const PathMetric m = PathMeasure(open).contours().front();
    EXPECT_FALSE(m.isClosed());
    // Straight segments are not approximated, so the two legs of 10 add up exactly.
    EXPECT_DOUBLE_EQ(m.length(), 20);
    struct Case {
        double d;
        QPointF at;
        QPointF dir;
    };
    // Offset 15 is 10 along the first leg and 5 down the second, hence (10, 5) heading down.
    const Case cases[] = {
        {0, {0, 0}, {1, 0}},  {5, {5, 0}, {1, 0}},    {15, {10, 5}, {0, 1}},
        {-3, {0, 0}, {1, 0}}, {99, {10, 10}, {0, 1}},  // pinned to the ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        const auto t = m.tangentForOffset(c.d);
        ASSERT_TRUE(t);
        expectNear(t->position, c.at);
        expectNear(t->vector, c.dir);
    }
    EXPECT_NEAR(m.tangentForOffset(15)->angle(), kPi / 2, 1e-12);

    // The piece passes (5, 0), the corner (10, 0) and (10, 5): two legs of 5.
    const Path piece = m.extractPath(5, 15);
    EXPECT_NEAR(PathMeasure(piece).length(), 10, 1e-9);
    expectNear(firstPoint(piece), QPointF(5, 0));
    expectNear(piece.qpath().currentPosition(), QPointF(10, 5));
    EXPECT_TRUE(m.extractPath(12, 12).isEmpty());

    // Forced closing adds the way back; a lone point or a zero-length contour is no contour.
    EXPECT_NEAR(PathMeasure(open, true).contours().front().length(), 20 + std::sqrt(200.0), 1e-9);
    // Neither contour is left with two different points, so both are dropped.
    Path degenerate;
    degenerate.moveTo(1, 1);
    degenerate.lineTo(1, 1);
    degenerate.moveTo(5, 5);
    EXPECT_TRUE(PathMeasure(degenerate).contours().empty());
}

}  // namespace
}  // namespace zt::canvas
