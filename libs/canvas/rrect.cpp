/*
 * Builds rounded rectangles and derives changed copies, leaving the original as it was. The
 * factories store radii as given, negative or oversized ones included; scaledRadii settles those
 * in the copy it returns.
 */
#include "libs/canvas/rrect.h"

#include <algorithm>

namespace zt::canvas {

namespace {

// A NaN component also becomes 0, since std::max keeps its first argument when the comparison
// fails.
QPointF nonNegative(QPointF r) {
    return {std::max(0.0, r.x()), std::max(0.0, r.y())};
}

QPointF grown(QPointF r, double delta) {
    return {std::max(0.0, r.x() + delta), std::max(0.0, r.y() + delta)};
}

}  // namespace

RRect RRect::fromRectXY(const QRectF& rect, double rx, double ry) {
    const QPointF r(rx, ry);
    return {rect, r, r, r, r};
}

RRect RRect::fromRectAndCorners(const QRectF& rect, QPointF topLeft, QPointF topRight, QPointF bottomRight,
                                QPointF bottomLeft) {
    return {rect, topLeft, topRight, bottomRight, bottomLeft};
}

// A square corner turns round as it grows: radius 0 inflated by 4 becomes 4.
RRect RRect::inflated(double delta) const {
    return {rect.adjusted(-delta, -delta, delta, delta), grown(topLeft, delta), grown(topRight, delta),
            grown(bottomRight, delta), grown(bottomLeft, delta)};
}

RRect RRect::shifted(QPointF offset) const {
    RRect r = *this;
    r.rect.translate(offset);
    return r;
}

RRect RRect::scaledRadii() const {
    RRect r{rect.normalized(), nonNegative(topLeft), nonNegative(topRight), nonNegative(bottomRight),
            nonNegative(bottomLeft)};
    const double w = r.rect.width();
    const double h = r.rect.height();
    double scale = 1.0;
    // Keeps the smallest ratio: a width of 100 with radii 80 and 120 gives 0.5, so they become 40
    // and 60.
    auto fit = [&scale](double length, double a, double b) {
        if (a + b > length && a + b > 0) {
            scale = std::min(scale, length / (a + b));
        }
    };
    fit(w, r.topLeft.x(), r.topRight.x());
    fit(w, r.bottomLeft.x(), r.bottomRight.x());
    fit(h, r.topLeft.y(), r.bottomLeft.y());
    fit(h, r.topRight.y(), r.bottomRight.y());
    if (scale < 1.0) {
        r.topLeft *= scale;
        r.topRight *= scale;
        r.bottomRight *= scale;
        r.bottomLeft *= scale;
    }
    return r;
}

bool RRect::isRect() const {
    // One zero radius makes a corner square: an ellipse without width or height cuts nothing off.
    auto zero = [](QPointF p) { return p.x() <= 0 || p.y() <= 0; };
    return zero(topLeft) && zero(topRight) && zero(bottomRight) && zero(bottomLeft);
}

}  // namespace zt::canvas
