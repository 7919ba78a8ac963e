#include "core/cosmetics/borders/arc_stroke.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zt::cosmetics {

namespace {

// The most quadrants an arc of at most a turn crosses.
constexpr int kMostPieces = 5;

// The quarter circle's control arm, a share of the radius: the value the paths' arcs are made with.
constexpr double kKappa = 0.5522847498;

struct Bezier {
    QPointF p1, p2, p3, p4;
};

bool samePoint(QPointF a, QPointF b) {
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y());
}

// An angle within a quadrant (degrees) with its cosine and sine; no angle before they are taken.
struct Sines {
    double angle = std::numeric_limits<double>::quiet_NaN();
    double cos = 0, sin = 0;
};

// The cosine and sine of `angle`, taken from `known` where `angle` is its angle or that angle's
// complement (an arc's end seen from either end of its quadrant): half the trigonometry of an arc.
Sines sinesOf(double angle, const Sines& known) {
    if (std::abs(angle - known.angle) < 1e-10) {
        return {angle, known.cos, known.sin};
    }
    if (std::abs(90 - angle - known.angle) < 1e-10) {
        return {angle, known.sin, known.cos};
    }
    const double radians = angle * (std::numbers::pi / 180);
    return {angle, std::cos(radians), std::sin(radians)};
}

// The parameter of the quarter-circle curve (from 0 to 90 degrees) at `angle` degrees along it: two
// Newton steps fitting its x to the cosine and two fitting its y to the sine, averaged, as the paths'
// arcs find it. `taken` gets the angle's cosine and sine where they were needed.
double arcParameter(double angle, const Sines& known, Sines* taken = nullptr) {
    if (qFuzzyIsNull(angle)) {
        return 0;
    }
    if (qFuzzyCompare(angle, 90.0)) {
        return 1;
    }
    const Sines sines = sinesOf(angle, known);
    if (taken) {
        *taken = sines;
    }
    const double k = kKappa;
    double tc = angle / 90;
    for (int i = 0; i < 2; ++i) {
        tc -= ((((2 - 3 * k) * tc + 3 * (k - 1)) * tc) * tc + 1 - sines.cos) /
              (((6 - 9 * k) * tc + 6 * (k - 1)) * tc);
    }
    double ts = tc;
    for (int i = 0; i < 2; ++i) {
        ts -= ((((3 * k - 2) * ts - 6 * k + 3) * ts + 3 * k) * ts - sines.sin) /
              (((9 * k - 6) * ts + 12 * k - 6) * ts + 3 * k);
    }
    return 0.5 * (tc + ts);
}

// The point of the oval's kappa quarter circles at `angle` (degrees, counter-clockwise from +x with y
// up, as the paths' arcs take them); `taken` gets the cosine and sine of its angle within its quadrant.
QPointF ovalPoint(const QRectF& r, double angle, Sines& taken) {
    const double theta = angle - 360 * std::floor(angle / 360);
    double t = theta / 90;
    const int quadrant = int(t);
    t -= quadrant;
    t = arcParameter(90 * t, Sines(), &taken);
    if (quadrant & 1) {
        t = 1 - t;
    }
    const double m = 1 - t;
    double b = m * m, c = t * t;
    const double d = c * t, a = b * m;
    b *= 3 * t;
    c *= 3 * m;
    QPointF p(a + b + c * kKappa, d + c + b * kKappa);
    if (quadrant == 1 || quadrant == 2) {
        p.rx() = -p.x();
    }
    if (quadrant == 0 || quadrant == 1) {
        p.ry() = -p.y();
    }
    return r.center() + QPointF(r.width() / 2 * p.x(), r.height() / 2 * p.y());
}

// The left part of `b` up to `t`; `b` keeps the rest.
Bezier splitLeft(Bezier& b, double t) {
    Bezier left;
    left.p1 = b.p1;
    left.p2 = b.p1 + t * (b.p2 - b.p1);
    left.p3 = b.p2 + t * (b.p3 - b.p2);
    b.p3 = b.p3 + t * (b.p4 - b.p3);
    b.p2 = left.p3 + t * (b.p3 - left.p3);
    left.p3 = left.p2 + t * (left.p3 - left.p2);
    left.p4 = b.p1 = left.p3 + t * (b.p2 - left.p3);
    return left;
}

Bezier onInterval(Bezier b, double t0, double t1) {
    if (t0 == 0 && t1 == 1) {
        return b;
    }
    splitLeft(b, t0);
    return splitLeft(b, (t1 - t0) / (1 - t0));
}

QPointF unit(QPointF v) {
    return v / std::hypot(v.x(), v.y());
}

// The unit normal the stroker offsets along: the direction turned a quarter anticlockwise on screen.
QPointF normalOf(QPointF from, QPointF to) {
    const QPointF u = unit(to - from);
    return {u.y(), -u.x()};
}

QPointF pointAt(const Bezier& b, double t) {
    const double m = 1 - t;
    const double a = m * m * m, c1 = 3 * m * m * t, c2 = 3 * m * t * t, d = t * t * t;
    return a * b.p1 + c1 * b.p2 + c2 * b.p3 + d * b.p4;
}

// Whether the stroker keeps `shifted` as the offset of `b` by `offset`: at three inner parameters the
// points lie `offset` apart and across the curve, within its threshold.
bool goodOffset(const Bezier& b, const Bezier& shifted, double offset, double threshold) {
    const double o2 = offset * offset;
    for (int i = 1; i < 4; ++i) {
        const double t = 0.25 * i;
        const QPointF p1 = pointAt(b, t), p2 = pointAt(shifted, t);
        const QPointF gap = p1 - p2;
        if (std::abs(QPointF::dotProduct(gap, gap) - o2) > threshold * o2) {
            return false;
        }
        const double m = 1 - t;
        const QPointF along = m * m * (b.p2 - b.p1) + t * m * (b.p3 - b.p2) + t * t * (b.p4 - b.p3);
        const QPointF normal(along.y(), -along.x());
        const double l = std::abs(normal.x()) + std::abs(normal.y());
        if (l != 0 && std::abs(normal.x() * gap.y() - normal.y() * gap.x()) / l > threshold * offset) {
            return false;
        }
    }
    return true;
}

// `b` offset by `offset` to its left as the stroker offsets a curve it keeps whole: each point moved
// out along the mitre of the control polygon's legs either side of it. False where the stroker would
// take another course (points that meet, a curve small against the offset, or an offset it splits).
bool shift(const Bezier& b, double offset, Bezier& out) {
    if (samePoint(b.p1, b.p2) || samePoint(b.p2, b.p3) || samePoint(b.p3, b.p4)) {
        return false;
    }
    const double left = std::min({b.p1.x(), b.p2.x(), b.p3.x(), b.p4.x()});
    const double right = std::max({b.p1.x(), b.p2.x(), b.p3.x(), b.p4.x()});
    const double top = std::min({b.p1.y(), b.p2.y(), b.p3.y(), b.p4.y()});
    const double bottom = std::max({b.p1.y(), b.p2.y(), b.p3.y(), b.p4.y()});
    if (right - left < 0.1 * offset && bottom - top < 0.1 * offset) {
        return false;
    }
    const QPointF n1 = normalOf(b.p1, b.p2), n2 = normalOf(b.p2, b.p3), n3 = normalOf(b.p3, b.p4);
    const auto mitre = [offset](QPointF p, QPointF a, QPointF c) {
        const double r = 1 + QPointF::dotProduct(a, c);
        return qFuzzyIsNull(r) ? p + offset * a : p + (offset / r) * (a + c);
    };
    out = {b.p1 + offset * n1, mitre(b.p2, n1, n2), mitre(b.p3, n2, n3), b.p4 + offset * n3};
    // The stroker's default curve threshold.
    return goodOffset(b, out, offset, 0.25);
}

void curveTo(CurveContour& out, QPointF c1, QPointF c2, QPointF end) {
    QPointF* p = out.points.data() + 3 * out.curves++;
    p[0] = c1;
    p[1] = c2;
    p[2] = end;
}

// The round cap the stroker lays round `focal` from the side just stroked (which ran along `tangent`)
// to `to`: two quarter circles of radius `offset` through the tip ahead of the focal point.
void roundCap(CurveContour& out, QPointF focal, QPointF tangent, QPointF to, double offset) {
    const QPointF u = unit(tangent);
    const QPointF n(u.y(), -u.x());
    const double arm = kKappa * offset;
    const QPointF tip = focal + offset * u;
    const QPointF from = focal + offset * n;
    const QPointF c1 = from + arm * u, c2 = tip + arm * n;
    curveTo(out, c1, c2, tip);
    const QPointF c3 = tip - arm * n, c4 = to + arm * u;
    curveTo(out, c3, c4, to);
}

}  // namespace

CurveContour arcCurves(const QRectF& oval, double start, double sweep) {
    CurveContour arc;
    const QRectF rect = oval.normalized();
    if (rect.isNull()) {
        return arc;
    }
    const double startAngle = -start * 180.0 / std::numbers::pi;
    const double sweepLength = std::clamp(-sweep * 180.0 / std::numbers::pi, -360.0, 360.0);
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const double w2 = w / 2, h2 = h / 2, w2k = w2 * kKappa, h2k = h2 * kKappa;
    // The four quarter circles from the right round by the bottom, each sharing its ends.
    const std::array<QPointF, 13> quarters = {
        QPointF(x + w, y + h2), QPointF(x + w, y + h2 + h2k), QPointF(x + w2 + w2k, y + h),
        QPointF(x + w2, y + h), QPointF(x + w2 - w2k, y + h), QPointF(x, y + h2 + h2k),
        QPointF(x, y + h2),     QPointF(x, y + h2 - h2k),     QPointF(x + w2 - w2k, y),
        QPointF(x + w2, y),     QPointF(x + w2 + w2k, y),     QPointF(x + w, y + h2 - h2k),
        QPointF(x + w, y + h2)};
    Sines startSines, endSines;
    arc.start = ovalPoint(rect, startAngle, startSines);
    if (startAngle == 0.0 && std::abs(sweepLength) == 360.0) {
        for (int i = 0; i < 12; ++i) {
            arc.points[size_t(i)] = quarters[size_t(sweepLength > 0 ? 11 - i : i + 1)];
        }
        arc.start = quarters[sweepLength > 0 ? 12 : 0];
        arc.curves = 4;
        return arc;
    }
    int startSegment = int(std::floor(startAngle / 90));
    int endSegment = int(std::floor((startAngle + sweepLength) / 90));
    double startT = (startAngle - startSegment * 90) / 90;
    double endT = (startAngle + sweepLength - endSegment * 90) / 90;
    const int delta = sweepLength > 0 ? 1 : -1;
    if (delta < 0) {
        startT = 1 - startT;
        endT = 1 - endT;
    }
    // A segment the arc only touches is left out.
    if (qFuzzyIsNull(startT - 1)) {
        startT = 0;
        startSegment += delta;
    }
    if (qFuzzyIsNull(endT)) {
        endT = 1;
        endSegment -= delta;
    }
    const QPointF endPoint = ovalPoint(rect, startAngle + sweepLength, endSines);
    startT = arcParameter(startT * 90, startSines);
    endT = arcParameter(endT * 90, endSines);
    const bool splitAtStart = !qFuzzyIsNull(startT), splitAtEnd = !qFuzzyIsNull(endT - 1);
    const int end = endSegment + delta;
    if (startSegment == end || (startSegment == endSegment && qFuzzyCompare(startT, endT))) {
        // No curve: the path keeps the start point alone.
        return arc;
    }
    for (int i = startSegment; i != end && arc.curves < kMostPieces; i += delta) {
        const size_t j = size_t(3 * (3 - ((i % 4) + 4) % 4));
        Bezier b = delta > 0 ? Bezier{quarters[j + 3], quarters[j + 2], quarters[j + 1], quarters[j]}
                             : Bezier{quarters[j], quarters[j + 1], quarters[j + 2], quarters[j + 3]};
        if (i == startSegment) {
            if (i == endSegment && splitAtEnd) {
                b = onInterval(b, startT, endT);
            } else if (splitAtStart) {
                b = onInterval(b, startT, 1);
            }
        } else if (i == endSegment && splitAtEnd) {
            b = onInterval(b, 0, endT);
        }
        curveTo(arc, b.p2, b.p3, b.p4);
    }
    arc.points[size_t(3 * arc.curves - 1)] = endPoint;
    return arc;
}

void CurveContour::appendTo(canvas::Path& path) const {
    if (curves == 0) {
        return;
    }
    path.moveTo(start);
    for (int i = 0; i < curves; ++i) {
        const QPointF* p = points.data() + 3 * i;
        path.cubicTo(p[0].x(), p[0].y(), p[1].x(), p[1].y(), p[2].x(), p[2].y());
    }
}

bool roundCappedOutline(const CurveContour& arc, double width, CurveContour& out) {
    out.curves = 0;
    if (arc.curves == 0 || arc.curves > kMostPieces || !(width > 0)) {
        return false;
    }
    const double offset = width / 2;
    std::array<Bezier, kMostPieces> pieces;
    QPointF from = arc.start;
    for (int i = 0; i < arc.curves; ++i) {
        const QPointF* p = arc.points.data() + 3 * i;
        pieces[size_t(i)] = {from, p[0], p[1], p[2]};
        from = p[2];
    }
    std::array<Bezier, kMostPieces> forward, backward;
    for (int i = 0; i < arc.curves; ++i) {
        const Bezier& b = pieces[size_t(i)];
        if (!shift(b, offset, forward[size_t(i)]) ||
            !shift({b.p4, b.p3, b.p2, b.p1}, offset, backward[size_t(i)])) {
            return false;
        }
        // Pieces meet where their offsets meet (the quadrants' ends), so the stroker lays no join.
        if (i > 0 && (!samePoint(forward[size_t(i - 1)].p4, forward[size_t(i)].p1) ||
                      !samePoint(backward[size_t(i - 1)].p1, backward[size_t(i)].p4))) {
            return false;
        }
    }
    const auto along = [&out](const Bezier& b) { curveTo(out, b.p2, b.p3, b.p4); };
    out.start = forward[0].p1;
    for (int i = 0; i < arc.curves; ++i) {
        along(forward[size_t(i)]);
    }
    const Bezier& last = pieces[size_t(arc.curves - 1)];
    roundCap(out, last.p4, last.p4 - last.p3, backward[size_t(arc.curves - 1)].p1, offset);
    for (int i = arc.curves - 1; i >= 0; --i) {
        along(backward[size_t(i)]);
    }
    roundCap(out, pieces[0].p1, pieces[0].p1 - pieces[0].p2, forward[0].p1, offset);
    return true;
}

}  // namespace zt::cosmetics
