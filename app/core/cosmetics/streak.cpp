/*
 * Turns a polyline, head first, into a closed outline: one pass finds each point's unit normal and
 * the total length, a second walks down one side and back up the other. Each build overwrites the
 * path and normals of the last.
 */
#include "core/cosmetics/streak.h"

#include <algorithm>
#include <cmath>

namespace zt::cosmetics {

Streak::Streak(int capacity)
    : normalX_(size_t(std::max(0, capacity))), normalY_(size_t(std::max(0, capacity))) {}

bool Streak::build(std::span<const QPointF> points, int count, double width, double head, double tail) {
    path_.reset();
    count = std::min({count, capacity(), int(points.size())});
    if (count < 2) {
        return false;
    }
    double length = 0;
    // The direction at a point runs between its two neighbours, or to the only one at either end;
    // coinciding neighbours fall back to (0, 1) instead of dividing by zero.
    for (int j = 0; j < count; ++j) {
        const QPointF a = points[size_t(std::max(j - 1, 0))];
        const QPointF b = points[size_t(std::min(j + 1, count - 1))];
        QPointF d = a - b;
        const double l = std::hypot(d.x(), d.y());
        d = l < 1e-6 ? QPointF(0, 1) : d / l;
        normalX_[size_t(j)] = -d.y();
        normalY_[size_t(j)] = d.x();
        if (j >= 1) {
            const QPointF s = points[size_t(j)] - points[size_t(j - 1)];
            length += std::hypot(s.x(), s.y());
        }
    }
    if (length < 0.8 * width) {
        return false;
    }
    // With width 3, head 0.8 and tail 1.4 the half-width is 1.5 × 0.8 = 1.2 at the head and 0 at
    // the last point, where both sides meet.
    auto halfWidth = [&](int j) {
        const double u = double(j) / (count - 1);
        const double ramp = std::min(1.0, u / 0.2);
        const double taper = std::pow(1 - u, tail);
        return taper * (width / 2) * (ramp * (1 - head) + head);
    };
    for (int j = 0; j < count; ++j) {
        const double m = halfWidth(j);
        const QPointF p = points[size_t(j)] + QPointF(normalX_[size_t(j)], normalY_[size_t(j)]) * m;
        if (j == 0) {
            path_.moveTo(p);
        } else {
            path_.lineTo(p);
        }
    }
    for (int j = count - 1; j >= 0; --j) {
        const double m = halfWidth(j);
        path_.lineTo(points[size_t(j)] - QPointF(normalX_[size_t(j)], normalY_[size_t(j)]) * m);
    }
    path_.close();
    return true;
}

}  // namespace zt::cosmetics
