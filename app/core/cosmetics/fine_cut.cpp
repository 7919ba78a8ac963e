/*
 * Turns a Qt painter path into a canvas path made of straight lines only. cut() copies moves and
 * lines and passes each curve to cutCubic(), which halves it until the pieces are flat enough; the
 * allowed error shrinks as the scale grows, so the result looks equally smooth at any size.
 */
#include "core/cosmetics/fine_cut.h"

#include <algorithm>
#include <cmath>

namespace zt::cosmetics::finecut {

namespace {

struct Cubic {
    QPointF p1, p2, p3, p4;
};

// Halves until both inner control points lie within `tolerance` of the chord (the curve keeps within
// their reach of it).
void cutCubic(canvas::Path& out, const Cubic& curve, double tolerance) {
    const auto mid = [](QPointF a, QPointF b) { return (a + b) * .5; };
    const auto strays = [tolerance](const Cubic& b) {
        const QPointF chord = b.p4 - b.p1;
        const double length = std::hypot(chord.x(), chord.y());
        const auto away = [&](QPointF p) {
            const QPointF d = p - b.p1;
            // When the ends coincide there is no chord to measure from, so the distance to the
            // start point is used.
            return length > 1e-12 ? std::abs(chord.x() * d.y() - chord.y() * d.x()) / length
                                  : std::hypot(d.x(), d.y());
        };
        return std::max(away(b.p2), away(b.p3)) > tolerance;
    };
    // Each split uses one more slot and lowers the level by one, so 11 levels need at most 12
    // slots; change the two together. A curve gives at most 2048 lines.
    Cubic stack[12];
    int levels[12];
    stack[0] = curve;
    levels[0] = 11;
    int top = 0;
    while (top >= 0) {
        const Cubic b = stack[top];
        if (levels[top] == 0 || !strays(b)) {
            out.lineTo(b.p4);
            --top;
        } else {
            const QPointF m12 = mid(b.p1, b.p2);
            const QPointF m23 = mid(b.p2, b.p3);
            const QPointF m34 = mid(b.p3, b.p4);
            const QPointF m123 = mid(m12, m23);
            const QPointF m234 = mid(m23, m34);
            const QPointF m = mid(m123, m234);
            // The first half goes on top and is handled next, which keeps the lines in the curve's
            // order.
            stack[top + 1] = {b.p1, m12, m123, m};
            stack[top] = {m, m234, m34, b.p4};
            levels[top + 1] = --levels[top];
            ++top;
        }
    }
}

}  // namespace

double stretchOf(const QTransform& m) {
    // Never less than the largest stretch of the matrix, and at most √2 times it: a plain scale of
    // 2 gives 2.83, so curves are cut finer, not coarser.
    return std::sqrt(m.m11() * m.m11() + m.m12() * m.m12() + m.m21() * m.m21() + m.m22() * m.m22());
}

void cut(const QPainterPath& path, double scale, canvas::Path& out) {
    const double tolerance = kTolerance / scale;
    out.reset();
    out.setFillType(path.fillRule() == Qt::WindingFill ? canvas::FillType::NonZero : canvas::FillType::EvenOdd);
    QPointF last(0, 0);
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            last = QPointF(e.x, e.y);
            out.moveTo(last);
        } else if (e.type == QPainterPath::LineToElement) {
            last = QPointF(e.x, e.y);
            out.lineTo(last);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
            // Qt stores a curve as three elements, the first control point here and then the
            // second and the end point.
            const QPointF p3(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
            cutCubic(out, {last, QPointF(e.x, e.y), QPointF(path.elementAt(i + 1).x, path.elementAt(i + 1).y), p3},
                     tolerance);
            last = p3;
            i += 2;
        }
    }
}

}  // namespace zt::cosmetics::finecut
