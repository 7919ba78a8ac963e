#pragma once
// The software triangle rasteriser behind vertex batches and sprite atlases.
//
// A pixel belongs to a triangle when its centre lies inside, with the top-left rule for centres exactly
// on an edge. Vertices are snapped to 1/256 pixel and the edge tests are exact integer arithmetic, so a
// mesh whose triangles share edges covers every pixel once: no seams, no doubled pixels, the same result
// on every run. There is no anti-aliasing; soft edges come from the vertex colours.

#include <QPointF>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace zt::canvas {

// std::llround (halves away from zero) without the library call: the snap runs for every vertex. The
// fractions of mesh vertices fall either side of a half at random, so the carry is added, not branched
// on (a mispredicted branch per coordinate cost more than the rest of the snap).
inline std::int64_t roundToFixed(double v) {
    const auto t = std::int64_t(v);
    const double f = v - double(t);
    return t + std::int64_t(f >= 0.5) - std::int64_t(f <= -0.5);
}

// A vertex snapped to 1/256 pixel, as the edge tests see it.
struct FixedPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The snapped vertex of a device point; nothing for coordinates beyond ±8 million pixels (or not
// finite), which draw nothing. Batches snap each vertex once, not once per triangle that uses it.
inline bool snapToFixed(QPointF p, FixedPoint& out) {
    constexpr double kLimit = 8388608.0;
    if (!(std::abs(p.x()) < kLimit) || !(std::abs(p.y()) < kLimit)) {
        return false;
    }
    out = {roundToFixed(p.x() * 256.0), roundToFixed(p.y() * 256.0)};
    return true;
}

// Rows at most this wide are walked pixel by pixel; wider ones find their run from the edges' crossings.
constexpr int kWalkedRow = 8;

// Narrows the run [lo, hi) of a row's pixels 0 .. width − 1 to the offsets k where the edge's value
// e + step · k is at least 0, solved exactly in integers: the run is the one the test pixel by pixel finds.
inline void rowRunOf(std::int64_t e, std::int64_t step, int width, int& lo, int& hi) {
    if (step > 0) {
        if (e < 0) {
            lo = int(std::min<std::int64_t>(std::max<std::int64_t>(lo, (-e + step - 1) / step), width));
        }
    } else if (e < 0) {
        hi = 0;
    } else if (step < 0) {
        hi = int(std::min<std::int64_t>(hi, e / -step + 1));
    }
}

// A triangle's rows as the edge tests see them, for walks that take one row of a triangle at a time: the
// covered rows `top`..`bottom` of the bounds, the columns `left`..`left + width − 1` of its box, and for
// the row at hand the edge values at the centre of `left` (advanced a row by `nextRow`). Set up from
// snapped device coordinates, positive order inside (`swapped` when b and c were exchanged for it).
struct TriangleRows {
    int top = 0;
    int bottom = -1;
    int left = 0;
    int width = 0;
    bool swapped = false;
    double invArea = 0;
    std::int64_t edge[3] = {};  // at the centre of (left, the row at hand)
    std::int64_t step[3] = {};  // per pixel to the right
    std::int64_t down[3] = {};  // per row down
    std::int64_t bias[3] = {};  // −1 where centres on the edge are outside (not a top or left edge)
    double steps[3] = {};       // the weights' steps per pixel to the right, in the caller's vertex order

    // False for a degenerate triangle or one with no pixel centre in the bounds' box.
    bool setUp(FixedPoint v0, FixedPoint v1, FixedPoint v2, const QRect& bounds) {
        using Fixed = FixedPoint;
        auto edgeAt = [](const Fixed& p0, const Fixed& p1, std::int64_t px, std::int64_t py) {
            return (p1.x - p0.x) * (py - p0.y) - (p1.y - p0.y) * (px - p0.x);
        };
        std::int64_t area = edgeAt(v0, v1, v2.x, v2.y);
        if (area == 0) {
            return false;
        }
        // Which original vertex each weight belongs to after putting the triangle in positive order.
        swapped = false;
        if (area < 0) {
            std::swap(v1, v2);
            area = -area;
            swapped = true;
        }
        // With E > 0 inside, the inward normal of an edge is (−dy, dx): it is a left edge when dy < 0 and a
        // top edge when it is horizontal with dx > 0. Centres on those edges belong to the triangle.
        auto biasOf = [](const Fixed& p0, const Fixed& p1) {
            const std::int64_t dx = p1.x - p0.x;
            const std::int64_t dy = p1.y - p0.y;
            return (dy < 0 || (dy == 0 && dx > 0)) ? std::int64_t(0) : std::int64_t(-1);
        };
        bias[0] = biasOf(v1, v2);
        bias[1] = biasOf(v2, v0);
        bias[2] = biasOf(v0, v1);
        const std::int64_t minX = std::min({v0.x, v1.x, v2.x});
        const std::int64_t maxX = std::max({v0.x, v1.x, v2.x});
        const std::int64_t minY = std::min({v0.y, v1.y, v2.y});
        const std::int64_t maxY = std::max({v0.y, v1.y, v2.y});
        // Pixels whose centre (x · 256 + 128) lies within the bounding box.
        auto firstPixel = [](std::int64_t lo) { return int((lo - 128 + 255) >> 8); };
        auto lastPixel = [](std::int64_t hi) { return int((hi - 128) >> 8); };
        left = std::max(bounds.left(), firstPixel(minX));
        const int right = std::min(bounds.right(), lastPixel(maxX));
        top = std::max(bounds.top(), firstPixel(minY));
        bottom = std::min(bounds.bottom(), lastPixel(maxY));
        if (left > right || top > bottom) {
            return false;
        }
        width = right - left + 1;
        invArea = 1.0 / double(area);
        // E changes by −dy · 256 per pixel to the right and by dx · 256 per row down.
        step[0] = -(v2.y - v1.y) * 256;
        step[1] = -(v0.y - v2.y) * 256;
        step[2] = -(v1.y - v0.y) * 256;
        down[0] = (v2.x - v1.x) * 256;
        down[1] = (v0.x - v2.x) * 256;
        down[2] = (v1.x - v0.x) * 256;
        steps[0] = double(step[0]) * invArea;
        steps[1] = double(step[1]) * invArea;
        steps[2] = double(step[2]) * invArea;
        if (swapped) {
            std::swap(steps[1], steps[2]);
        }
        const std::int64_t px = std::int64_t(left) * 256 + 128;
        const std::int64_t py = std::int64_t(top) * 256 + 128;
        edge[0] = edgeAt(v1, v2, px, py);
        edge[1] = edgeAt(v2, v0, px, py);
        edge[2] = edgeAt(v0, v1, px, py);
        return true;
    }

    // The run of the row at hand, solved from each edge's crossing: false when it is empty, else the
    // pixels left + lo .. left + hi − 1.
    bool runOfRow(int& lo, int& hi) const {
        // Each edge holds on one side of a pixel along the row, so the run is where the three sides meet.
        lo = 0;
        hi = width;
        rowRunOf(edge[0] + bias[0], step[0], width, lo, hi);
        rowRunOf(edge[1] + bias[1], step[1], width, lo, hi);
        rowRunOf(edge[2] + bias[2], step[2], width, lo, hi);
        return lo < hi;
    }

    // The same as pixels start..end − 1, with the weights of a, b and c at the centre of `start`.
    bool solveRow(int& start, int& end, double w[3]) const {
        int lo = 0;
        int hi = 0;
        if (!runOfRow(lo, hi)) {
            return false;
        }
        start = left + lo;
        end = left + hi;
        weighAt(lo, w);
        return true;
    }

    // The weights of a, b and c at the centre of pixel left + k of the row at hand.
    void weighAt(int k, double w[3]) const {
        w[0] = double(edge[0] + step[0] * k) * invArea;
        w[1] = double(edge[1] + step[1] * k) * invArea;
        w[2] = double(edge[2] + step[2] * k) * invArea;
        if (swapped) {
            std::swap(w[1], w[2]);
        }
    }

    void nextRow() {
        edge[0] += down[0];
        edge[1] += down[1];
        edge[2] += down[2];
    }
};

// Every device pixel of `bounds` whose centre lies inside the triangle (a, b, c) (snapped device
// coordinates), a row's run at a time: span(y, x0, x1, w, step) for every run of covered pixels x0..x1 of
// row y, with the barycentric weights w[3] of a, b and c at the centre of x0 and what they change by per
// pixel to the right (step[3]). The per-pixel loop is the caller's, so it steps its interpolants instead
// of weighing three vertices at every pixel. Degenerate triangles draw nothing.
// Inlined into its callers' loops, as the per-pixel work of small triangles is less than this setup.
// Rows up to `WalkedRow` pixels wide are walked pixel by pixel, wider ones solved from the edges; callers
// whose triangles are a few pixels wide throughout (meshes laid by hand) solve every row (0).
template <int WalkedRow = kWalkedRow, typename SpanFn>
[[gnu::always_inline]] inline void rasterizeTriangleSpans(FixedPoint v0, FixedPoint v1, FixedPoint v2,
                                                          const QRect& bounds, SpanFn&& span) {
    TriangleRows t;
    if (!t.setUp(v0, v1, v2, bounds)) {
        return;
    }
    for (int y = t.top; y <= t.bottom; ++y, t.nextRow()) {
        int start = 0;
        int end = 0;  // one past the run's last pixel
        double w[3];
        if (t.width <= WalkedRow) {
            std::int64_t e0 = t.edge[0];
            std::int64_t e1 = t.edge[1];
            std::int64_t e2 = t.edge[2];
            // The covered pixels of a row are one run: skip to its start, then count it.
            int k = 0;
            while (k < t.width && !(e0 + t.bias[0] >= 0 && e1 + t.bias[1] >= 0 && e2 + t.bias[2] >= 0)) {
                e0 += t.step[0];
                e1 += t.step[1];
                e2 += t.step[2];
                ++k;
            }
            if (k == t.width) {
                continue;
            }
            const int first = k;
            while (k < t.width && e0 + t.bias[0] >= 0 && e1 + t.bias[1] >= 0 && e2 + t.bias[2] >= 0) {
                e0 += t.step[0];
                e1 += t.step[1];
                e2 += t.step[2];
                ++k;
            }
            start = t.left + first;
            end = t.left + k;
            t.weighAt(first, w);
        } else if (!t.solveRow(start, end, w)) {
            continue;
        }
        span(y, start, end - 1, w, t.steps);
    }
}

// The same for a triangle in unsnapped device coordinates.
template <int WalkedRow = kWalkedRow, typename SpanFn>
void rasterizeTriangleSpans(QPointF a, QPointF b, QPointF c, const QRect& bounds, SpanFn&& span) {
    FixedPoint v0, v1, v2;
    if (snapToFixed(a, v0) && snapToFixed(b, v1) && snapToFixed(c, v2)) {
        rasterizeTriangleSpans<WalkedRow>(v0, v1, v2, bounds, std::forward<SpanFn>(span));
    }
}

}  // namespace zt::canvas
