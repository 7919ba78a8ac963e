/*
 * Turns paths into polylines and answers questions by arc length. Flattening splits each cubic
 * until it is nearly straight; PathMeasure then drops repeated points, sums up the lengths and
 * keeps one PathMetric per contour that has length. Offsets are looked up by binary search in
 * those running sums, and extraction uses the same lookup for its two ends. Extracted pieces are
 * therefore made of straight lines, even where the source was curved.
 */
#include "libs/canvas/path_measure.h"

#include <algorithm>
#include <cmath>

namespace zt::canvas {

namespace {

double distance(QPointF a, QPointF b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// Squared distance from p to the line through a and b (to a itself when a and b meet).
double lineDistanceSquared(QPointF p, QPointF a, QPointF b) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    if (len2 < 1e-24) {
        const double ex = p.x() - a.x();
        const double ey = p.y() - a.y();
        return ex * ex + ey * ey;
    }
    // The cross product is the distance times the chord's length, so dividing its square by len2
    // gives the squared distance without a square root.
    const double cross = (p.x() - a.x()) * dy - (p.y() - a.y()) * dx;
    return cross * cross / len2;
}

// `out` must already end with p0, since a call adds just the end of each piece. The depth limit
// bounds one curve to 2^16 pieces even if the tolerance is never met.
void flattenCubic(std::vector<QPointF>& out, QPointF p0, QPointF p1, QPointF p2, QPointF p3, double tol2,
                  int depth) {
    if (depth >= 16 || (lineDistanceSquared(p1, p0, p3) <= tol2 && lineDistanceSquared(p2, p0, p3) <= tol2)) {
        out.push_back(p3);
        return;
    }
    // De Casteljau's halving: both halves together trace exactly the same curve and share `mid`.
    const QPointF p01 = (p0 + p1) / 2;
    const QPointF p12 = (p1 + p2) / 2;
    const QPointF p23 = (p2 + p3) / 2;
    const QPointF p012 = (p01 + p12) / 2;
    const QPointF p123 = (p12 + p23) / 2;
    const QPointF mid = (p012 + p123) / 2;
    flattenCubic(out, p0, p01, p012, mid, tol2, depth + 1);
    flattenCubic(out, mid, p123, p23, p3, tol2, depth + 1);
}

double defaultTolerance(const QPainterPath& path) {
    const QRectF b = path.controlPointRect();
    const double extent = std::max(b.width(), b.height());
    // A circle of radius 1 has extent 2 and gets 0.0002; one of radius 500 would get 0.1 and is
    // held at 0.01.
    return std::clamp(extent * 1e-4, 1e-5, 0.01);
}

}  // namespace

std::vector<std::vector<QPointF>> flattenPath(const QPainterPath& path, double tolerance) {
    std::vector<std::vector<QPointF>> contours;
    const double tol2 = tolerance * tolerance;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
            case QPainterPath::MoveToElement:
                contours.push_back({QPointF(e.x, e.y)});
                break;
            case QPainterPath::LineToElement:
                if (contours.empty()) {
                    contours.push_back({QPointF(0, 0)});
                }
                contours.back().push_back(QPointF(e.x, e.y));
                break;
            case QPainterPath::CurveToElement: {
                if (contours.empty()) {
                    contours.push_back({QPointF(0, 0)});
                }
                // A curve takes three elements, this one and two data elements. A curve cut short
                // is dropped, and its leftover data element falls through to the last case.
                if (i + 2 >= path.elementCount()) {
                    break;
                }
                const QPointF p0 = contours.back().back();
                const QPointF p1(e.x, e.y);
                const QPointF p2(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
                const QPointF p3(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
                flattenCubic(contours.back(), p0, p1, p2, p3, tol2, 0);
                i += 2;
                break;
            }
            case QPainterPath::CurveToDataElement:
                break;
        }
    }
    return contours;
}

double Tangent::angle() const {
    return std::atan2(vector.y(), vector.x());
}

PathMeasure::PathMeasure(const Path& path, bool forceClosed) {
    const auto polylines = flattenPath(path.qpath(), defaultTolerance(path.qpath()));
    int index = 0;
    for (const auto& line : polylines) {
        PathMetric metric;
        metric.points_.reserve(line.size() + 1);
        metric.lengths_.reserve(line.size() + 1);
        for (const QPointF& p : line) {
            // Without repeated points the lengths grow from point to point, and each segment has a
            // direction.
            if (!metric.points_.empty() && metric.points_.back() == p) {
                continue;
            }
            const double l =
                metric.points_.empty() ? 0.0 : metric.lengths_.back() + distance(metric.points_.back(), p);
            metric.points_.push_back(p);
            metric.lengths_.push_back(l);
        }
        if (metric.points_.size() < 2) {
            continue;
        }
        const QPointF first = metric.points_.front();
        const QPointF last = metric.points_.back();
        const bool meets = distance(first, last) < 1e-9;
        metric.closed_ = forceClosed || meets;
        // `meets` keeps an already closed contour from getting a second, near-zero closing
        // segment. The reserved extra place is for this point.
        if (forceClosed && !meets) {
            metric.lengths_.push_back(metric.lengths_.back() + distance(last, first));
            metric.points_.push_back(first);
        }
        if (metric.length() <= 0) {
            continue;
        }
        // Numbered after the checks above, so skipped contours leave no gaps and the index matches
        // the position in contours_.
        metric.index_ = index++;
        contours_.push_back(std::move(metric));
    }
}

double PathMeasure::length() const {
    double total = 0;
    for (const PathMetric& m : contours_) {
        total += m.length();
    }
    return total;
}

std::optional<Tangent> PathMetric::tangentForOffset(double d) const {
    if (points_.size() < 2 || !(length() > 0)) {
        return std::nullopt;
    }
    // NaN counts as 0, because clamp would let it through.
    d = std::clamp(std::isnan(d) ? 0.0 : d, 0.0, length());
    // The segment [k − 1, k] holding d; the first segment for d = 0.
    auto it = std::lower_bound(lengths_.begin() + 1, lengths_.end(), d);
    // The search starts at the second point, so k − 1 is valid. With lengths 0, 10, 20, offset 15
    // gives k = 2 and t = 0.5; offset 10 gives k = 1, so a vertex reports the direction of the
    // segment arriving there.
    size_t k = size_t(std::min<ptrdiff_t>(it - lengths_.begin(), ptrdiff_t(lengths_.size()) - 1));
    const QPointF a = points_[k - 1];
    const QPointF b = points_[k];
    const double segment = lengths_[k] - lengths_[k - 1];
    const double t = segment > 0 ? (d - lengths_[k - 1]) / segment : 0.0;
    const QPointF dir = segment > 0 ? (b - a) / segment : QPointF(1, 0);
    return Tangent{a + (b - a) * t, dir};
}

void PathMetric::appendTo(Path& path, double start, double end, bool startWithMoveTo) const {
    start = std::clamp(start, 0.0, length());
    end = std::clamp(end, 0.0, length());
    // Past this check the length is above zero, so both lookups below hold a value and can be
    // dereferenced.
    if (!(end > start) || points_.size() < 2) {
        return;
    }
    const auto s = tangentForOffset(start);
    const auto e = tangentForOffset(end);
    if (startWithMoveTo) {
        path.moveTo(s->position);
    } else {
        path.lineTo(s->position);
    }
    for (size_t k = 1; k < points_.size(); ++k) {
        // Strict on both sides: a vertex lying exactly on a cut is already added as an end point.
        if (lengths_[k] > start && lengths_[k] < end) {
            path.lineTo(points_[k]);
        }
    }
    path.lineTo(e->position);
}

Path PathMetric::extractPath(double start, double end, bool startWithMoveTo) const {
    Path path;
    appendTo(path, start, end, startWithMoveTo);
    return path;
}

}  // namespace zt::canvas
