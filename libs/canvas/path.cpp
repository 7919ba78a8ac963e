/*
 * Builds outlines on a QPainterPath and turns callers' radians into Qt's degrees. Rectangles and
 * rounded rectangles share one contour builder, ovals and circles another, and both append to the
 * path they are given, so shapes pile up as separate contours. SVG-style arcs are worked out here
 * as cubics, while arcs of an oval are left to Qt. Boolean operations and shifted or transformed
 * copies leave their operands untouched and return a new path.
 */
#include "libs/canvas/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zt::canvas {

namespace {

// Control-point distance of a cubic quarter circle of radius 1.
constexpr double kKappa = 0.5522847498307936;

// Qt measures angles counter-clockwise in degrees, hence the sign: π/2, a quarter clockwise,
// becomes −90.
double toQtDegrees(double radians) {
    return -radians * 180.0 / std::numbers::pi;
}

// The path must already stand at `from`: cubicTo starts at the current position, and `from` serves
// here just to place the first control point.
void cornerTo(QPainterPath& path, QPointF from, QPointF corner, QPointF to) {
    // The cubic approximation of a quarter ellipse from `from` to `to` whose tangents meet at `corner`.
    const QPointF c1 = from + (corner - from) * kKappa;
    const QPointF c2 = to + (corner - to) * kKappa;
    path.cubicTo(c1, c2, to);
}

// Keeps zero-length lines out of the outline, as when two corner curves meet with no straight side
// between them. QPointF compares with a tolerance, so a rounding difference adds no sliver either.
void lineToIfMoved(QPainterPath& path, QPointF p) {
    if (path.currentPosition() != p) {
        path.lineTo(p);
    }
}

}  // namespace

void appendOvalContour(QPainterPath& path, const QRectF& ovalRect) {
    // Normalizing keeps the clockwise direction for a rectangle of negative width or height, and
    // so for a circle of negative radius.
    const QRectF oval = ovalRect.normalized();
    const QPointF c = oval.center();
    const double rx = oval.width() / 2;
    const double ry = oval.height() / 2;
    const QPointF right(c.x() + rx, c.y());
    const QPointF bottom(c.x(), c.y() + ry);
    const QPointF left(c.x() - rx, c.y());
    const QPointF top(c.x(), c.y() - ry);
    path.moveTo(right);
    cornerTo(path, right, QPointF(right.x(), bottom.y()), bottom);
    cornerTo(path, bottom, QPointF(left.x(), bottom.y()), left);
    cornerTo(path, left, QPointF(left.x(), top.y()), top);
    cornerTo(path, top, QPointF(right.x(), top.y()), right);
    path.closeSubpath();
}

void appendRRectContour(QPainterPath& path, const RRect& input) {
    const RRect r = input.scaledRadii();
    const QRectF& b = r.rect;
    const double l = b.left();
    const double t = b.top();
    const double rt = b.right();
    const double bt = b.bottom();
    // Square corners start at the top-left corner, unlike the rounded outline below, which starts
    // on the left side.
    if (r.isRect()) {
        path.moveTo(l, t);
        path.lineTo(rt, t);
        path.lineTo(rt, bt);
        path.lineTo(l, bt);
        path.closeSubpath();
        return;
    }
    path.moveTo(l, bt - r.bottomLeft.y());
    lineToIfMoved(path, QPointF(l, t + r.topLeft.y()));
    // A corner with a zero radius gets no curve. With x = 0 and y = 5 the line calls on either
    // side of this block stop at (l, t + 5) and then at (l, t), the sharp corner itself.
    if (r.topLeft.x() > 0 && r.topLeft.y() > 0) {
        cornerTo(path, QPointF(l, t + r.topLeft.y()), QPointF(l, t), QPointF(l + r.topLeft.x(), t));
    }
    lineToIfMoved(path, QPointF(l + r.topLeft.x(), t));
    lineToIfMoved(path, QPointF(rt - r.topRight.x(), t));
    if (r.topRight.x() > 0 && r.topRight.y() > 0) {
        cornerTo(path, QPointF(rt - r.topRight.x(), t), QPointF(rt, t), QPointF(rt, t + r.topRight.y()));
    }
    lineToIfMoved(path, QPointF(rt, t + r.topRight.y()));
    lineToIfMoved(path, QPointF(rt, bt - r.bottomRight.y()));
    if (r.bottomRight.x() > 0 && r.bottomRight.y() > 0) {
        cornerTo(path, QPointF(rt, bt - r.bottomRight.y()), QPointF(rt, bt),
                 QPointF(rt - r.bottomRight.x(), bt));
    }
    lineToIfMoved(path, QPointF(rt - r.bottomRight.x(), bt));
    lineToIfMoved(path, QPointF(l + r.bottomLeft.x(), bt));
    if (r.bottomLeft.x() > 0 && r.bottomLeft.y() > 0) {
        cornerTo(path, QPointF(l + r.bottomLeft.x(), bt), QPointF(l, bt), QPointF(l, bt - r.bottomLeft.y()));
    }
    lineToIfMoved(path, QPointF(l, bt - r.bottomLeft.y()));
    path.closeSubpath();
}

Path::Path() {
    path_.setFillRule(Qt::WindingFill);
}

// Keeps the fill rule that `path` brings, so a plain QPainterPath arrives as even-odd, not with
// the default of the other constructor.
Path::Path(const QPainterPath& path) : path_(path) {}

FillType Path::fillType() const {
    return path_.fillRule() == Qt::WindingFill ? FillType::NonZero : FillType::EvenOdd;
}

void Path::setFillType(FillType type) {
    path_.setFillRule(type == FillType::NonZero ? Qt::WindingFill : Qt::OddEvenFill);
}

void Path::relativeMoveTo(double dx, double dy) {
    path_.moveTo(path_.currentPosition() + QPointF(dx, dy));
}

void Path::relativeLineTo(double dx, double dy) {
    path_.lineTo(path_.currentPosition() + QPointF(dx, dy));
}

void Path::arcTo(const QRectF& oval, double startAngle, double sweepAngle, bool forceMoveTo) {
    const QRectF r = oval.normalized();
    if (forceMoveTo || path_.elementCount() == 0) {
        path_.arcMoveTo(r, toQtDegrees(startAngle));
    }
    path_.arcTo(r, toQtDegrees(startAngle), toQtDegrees(sweepAngle));
}

void Path::arcToPoint(QPointF end, QSizeF radius, double rotation, bool largeArc, bool clockwise) {
    // Endpoint to centre parameterisation of an elliptical arc (SVG implementation notes, F.6.5).
    const QPointF start = path_.elementCount() == 0 ? QPointF(0, 0) : path_.currentPosition();
    double rx = std::abs(radius.width());
    double ry = std::abs(radius.height());
    if (start == end) {
        return;
    }
    // This must come before the divisions by rx and ry below.
    if (rx < 1e-12 || ry < 1e-12) {
        path_.lineTo(end);
        return;
    }
    const double cosPhi = std::cos(rotation);
    const double sinPhi = std::sin(rotation);
    // Half the chord, turned into the ellipse's own axes, so that the rest can treat the ellipse
    // as unrotated until pointAt turns it back.
    const double dx2 = (start.x() - end.x()) / 2;
    const double dy2 = (start.y() - end.y()) / 2;
    const double x1p = cosPhi * dx2 + sinPhi * dy2;
    const double y1p = -sinPhi * dx2 + cosPhi * dy2;
    // Above 1 the ellipse is too small to span the chord. From (0, 0) to (20, 0) with radii 5,
    // lambda is 100 / 25 = 4, so both radii double to 10 and the centre falls on the chord's
    // middle.
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // Rounding can push num just below zero when the radii barely reach, and sqrt would then give
    // NaN.
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
    // In y-down screen terms the SVG sweep flag 1 turns clockwise.
    if (largeArc == clockwise) {
        // The sign picks one of the two possible centres. From (0, 0) to (20, 0) with radii 30,
        // clockwise, the small arc has its centre near (10, 28.3) and the large one near (10,
        // −28.3).
        coef = -coef;
    }
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (start.x() + end.x()) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (start.y() + end.y()) / 2;
    auto angleOf = [](double ux, double uy) { return std::atan2(uy, ux); };
    const double theta1 = angleOf((x1p - cxp) / rx, (y1p - cyp) / ry);
    double delta = angleOf((-x1p - cxp) / rx, (-y1p - cyp) / ry) - theta1;
    // The difference of two atan2 results may turn the wrong way round; a full turn gives it the
    // requested direction. In the large clockwise arc above, −0.68 becomes about 5.60.
    if (clockwise && delta < 0) {
        delta += 2 * std::numbers::pi;
    } else if (!clockwise && delta > 0) {
        delta -= 2 * std::numbers::pi;
    }
    // One cubic covers at most a quarter turn. The 1e-9 keeps rounding from splitting an exact
    // quarter in two; 5.60 radians take 4 segments.
    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / segments;
    // Handle length for a unit arc of `step` radians; a quarter turn gives kKappa again. It is
    // negative for anticlockwise steps, which turns the handles round as needed.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    // The point (rx·ux, ry·uy) of the unrotated ellipse, turned and moved into place.
    auto pointAt = [&](double ux, double uy) {
        const double ex = rx * ux;
        const double ey = ry * uy;
        return QPointF(cx + cosPhi * ex - sinPhi * ey, cy + sinPhi * ex + cosPhi * ey);
    };
    double a = theta1;
    for (int i = 0; i < segments; ++i) {
        const double b = a + step;
        const QPointF c1 = pointAt(std::cos(a) - k * std::sin(a), std::sin(a) + k * std::cos(a));
        const QPointF c2 = pointAt(std::cos(b) + k * std::sin(b), std::sin(b) - k * std::cos(b));
        // The last piece ends on `end` itself, not on a computed point, so rounding leaves no gap
        // before what follows.
        const QPointF p = i == segments - 1 ? end : pointAt(std::cos(b), std::sin(b));
        path_.cubicTo(c1, c2, p);
        a = b;
    }
}

void Path::reset() {
    // The fill rule is saved and put back so that it outlasts clearing.
    const Qt::FillRule rule = path_.fillRule();
    path_.clear();
    path_.setFillRule(rule);
}

void Path::addRect(const QRectF& rect) {
    appendRRectContour(path_, RRect{rect.normalized(), {}, {}, {}, {}});
}

void Path::addOval(const QRectF& oval) {
    appendOvalContour(path_, oval);
}

void Path::addCircle(QPointF centre, double radius) {
    appendOvalContour(path_, QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
}

void Path::addArc(const QRectF& oval, double startAngle, double sweepAngle) {
    arcTo(oval, startAngle, sweepAngle, true);
}

void Path::addRRect(const RRect& rrect) {
    appendRRectContour(path_, rrect);
}

void Path::addPolygon(std::span<const QPointF> points, bool close) {
    if (points.empty()) {
        return;
    }
    path_.moveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i) {
        path_.lineTo(points[i]);
    }
    if (close) {
        path_.closeSubpath();
    }
}

void Path::addPath(const Path& other, QPointF offset) {
    if (offset.isNull()) {
        path_.addPath(other.path_);
    } else {
        path_.addPath(other.path_.translated(offset));
    }
}

void Path::addPath(const Path& other, const QTransform& matrix) {
    path_.addPath(matrix.map(other.path_));
}

Path Path::shifted(QPointF offset) const {
    return Path(path_.translated(offset));
}

Path Path::transformed(const QTransform& matrix) const {
    QPainterPath mapped = matrix.map(path_);
    mapped.setFillRule(path_.fillRule());
    return Path(mapped);
}

Path Path::combine(PathOp op, const Path& a, const Path& b) {
    switch (op) {
        case PathOp::Difference:
            return Path(a.path_.subtracted(b.path_));
        case PathOp::Intersect:
            return Path(a.path_.intersected(b.path_));
        case PathOp::Union:
            return Path(a.path_.united(b.path_));
        case PathOp::Xor:
            // Xor is the union without the overlap: for spans 0–10 and 5–15, 0–15 less 5–10.
            return Path(a.path_.united(b.path_).subtracted(a.path_.intersected(b.path_)));
        case PathOp::ReverseDifference:
            return Path(b.path_.subtracted(a.path_));
    }
    return Path();
}

}  // namespace zt::canvas
