// Arcs and their round-capped outlines written as curves against the path's own arcs and the
// stroker's outline of them: the same elements, point for point, from every quadrant, across the
// quadrants' ends, at widths from a hairline's to one near the radius, and the cases the stroker
// takes otherwise handed back.

#include "core/cosmetics/borders/arc_stroke.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {
namespace {

// Every element of `actual` within a millionth of a unit of the same element of `expected`.
void expectSameElements(const QPainterPath& expected, const QPainterPath& actual) {
    ASSERT_EQ(actual.elementCount(), expected.elementCount());
    for (int i = 0; i < expected.elementCount(); ++i) {
        const QPainterPath::Element e = expected.elementAt(i), a = actual.elementAt(i);
        EXPECT_EQ(a.type, e.type) << "element " << i;
        EXPECT_NEAR(a.x, e.x, 1e-6) << "element " << i;
        EXPECT_NEAR(a.y, e.y, 1e-6) << "element " << i;
    }
}

TEST(ArcStroke, ArcsAndTheirRoundCappedOutlinesAreThePathsAndTheStrokers) {
    struct Case {
        QPointF centre;
        double radius, start, sweep, width;
    };
    const Case cases[] = {
        {{37, 37}, 28, 0.3, 0.2, 1.2},           // within a quadrant
        {{37, 37}, 28, -0.1, 0.2, 1.2},          // across the quadrants' end at 0
        {{0, 0}, 60, 1.0, 0.33, 3},              // round the bottom
        {{80.5, 61.25}, 31.7, 2.9, 0.45, 2.6},   // across the end at pi
        {{80.5, 61.25}, 31.7, 4.6, 0.4, 0.9},    // across the end at 3 pi / 2
        {{12, -7}, 26, -2.0, 1.7, 4.1},          // over three quadrants
        {{40, 40}, 30, M_PI / 2, 0.3, 1.5},      // from a quadrant's end
        {{40, 40}, 30, 1.2, M_PI / 2 - 1.2, 2},  // to a quadrant's end
        {{40, 40}, 30, 7.1, 0.25, 2.2},          // past a whole turn
        {{40, 40}, 6, 0.5, 1.2, 5.5},            // wide against the radius
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.radius << " start " << c.start << " sweep " << c.sweep);
        const QRectF oval(c.centre.x() - c.radius, c.centre.y() - c.radius, 2 * c.radius, 2 * c.radius);
        canvas::Path reference;
        reference.arcTo(oval, c.start, c.sweep, true);
        const CurveContour curves = arcCurves(oval, c.start, c.sweep);
        canvas::Path arc;
        curves.appendTo(arc);
        expectSameElements(reference.qpath(), arc.qpath());

        canvas::Paint paint = strokePaint(c.width);
        paint.strokeCap = canvas::StrokeCap::Round;
        CurveContour outline;
        ASSERT_TRUE(roundCappedOutline(curves, c.width, outline));
        canvas::Path outlinePath;
        outline.appendTo(outlinePath);
        expectSameElements(strokeOutlineOf(reference, paint).qpath(), outlinePath.qpath());
    }
}

TEST(ArcStroke, OutlinesTheStrokerLaysOtherwiseAreHandedBack) {
    CurveContour outline;
    const QRectF oval(-20, -20, 40, 40);
    // A sliver of an arc far thinner than its stroke is wide: the stroker rounds it off as a dot.
    EXPECT_FALSE(roundCappedOutline(arcCurves(oval, 0.3, 1e-4), 3, outline));
    EXPECT_EQ(outline.curves, 0);
    EXPECT_FALSE(roundCappedOutline(arcCurves(oval, 0.3, 0.2), 0, outline));
    EXPECT_FALSE(roundCappedOutline(arcCurves(QRectF(), 0.3, 0.2), 1, outline));
}

}  // namespace
}  // namespace zt::cosmetics
