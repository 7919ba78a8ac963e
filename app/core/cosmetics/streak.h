#pragma once
// The outline of a streak (falling star, rain, spark trail, flame lick) along a short polyline:
// blunt at its head, full width a fifth of the way back, thinning to a point at its tail.
//
//     Streak trail(8);                          // once per painter
//     if (trail.build(points, n, 3.0)) canvas.drawPath(trail.path(), paint);
//
// `build` reuses one path and the normal lists; nothing else is allocated. UI thread only.

#include <QPointF>
#include <span>
#include <vector>

#include "libs/canvas/path.h"

namespace zt::cosmetics {

class Streak {
public:
    explicit Streak(int capacity);

    // From the first `count` points (points[0] the head); `width` at the widest; `head` the relative
    // half-width at the head; `tail` the taper's exponent. False, with an empty path, when fewer than
    // two points are usable or the polyline is shorter than 0.8 × width.
    bool build(std::span<const QPointF> points, int count, double width, double head = 0.8,
               double tail = 1.4);

    const canvas::Path& path() const { return path_; }
    int capacity() const { return int(normalX_.size()); }
    QPointF normalAt(int j) const { return {normalX_[size_t(j)], normalY_[size_t(j)]}; }

private:
    std::vector<double> normalX_;
    std::vector<double> normalY_;
    canvas::Path path_;
};

}  // namespace zt::cosmetics
