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
    using Fixed = FixedPoint;
    auto edge = [](const Fixed& p0, const Fixed& p1, std::int64_t px, std::int64_t py) {
        return (p1.x - p0.x) * (py - p0.y) - (p1.y - p0.y) * (px - p0.x);
    };
    std::int64_t area = edge(v0, v1, v2.x, v2.y);
    if (area == 0) {
        return;
    }
    // Which original vertex each weight belongs to after putting the triangle in positive order.
    bool swapped = false;
    if (area < 0) {
        std::swap(v1, v2);
        area = -area;
        swapped = true;
    }
    // With E > 0 inside, the inward normal of an edge is (−dy, dx): it is a left edge when dy < 0 and a top
    // edge when it is horizontal with dx > 0. Centres on those edges belong to the triangle.
    auto bias = [](const Fixed& p0, const Fixed& p1) {
        const std::int64_t dx = p1.x - p0.x;
        const std::int64_t dy = p1.y - p0.y;
        return (dy < 0 || (dy == 0 && dx > 0)) ? 0 : -1;
    };
    const std::int64_t bias0 = bias(v1, v2);
    const std::int64_t bias1 = bias(v2, v0);
    const std::int64_t bias2 = bias(v0, v1);
    const std::int64_t minX = std::min({v0.x, v1.x, v2.x});
    const std::int64_t maxX = std::max({v0.x, v1.x, v2.x});
    const std::int64_t minY = std::min({v0.y, v1.y, v2.y});
    const std::int64_t maxY = std::max({v0.y, v1.y, v2.y});
    // Pixels whose centre (x · 256 + 128) lies within the bounding box.
    auto firstPixel = [](std::int64_t lo) { return int((lo - 128 + 255) >> 8); };
    auto lastPixel = [](std::int64_t hi) { return int((hi - 128) >> 8); };
    const int x0 = std::max(bounds.left(), firstPixel(minX));
    const int x1 = std::min(bounds.right(), lastPixel(maxX));
    const int y0 = std::max(bounds.top(), firstPixel(minY));
    const int y1 = std::min(bounds.bottom(), lastPixel(maxY));
    if (x0 > x1 || y0 > y1) {
        return;
    }
    const double invArea = 1.0 / double(area);
    // E changes by −dy · 256 per pixel to the right and by dx · 256 per row down.
    const std::int64_t step0 = -(v2.y - v1.y) * 256;
    const std::int64_t step1 = -(v0.y - v2.y) * 256;
    const std::int64_t step2 = -(v1.y - v0.y) * 256;
    const std::int64_t down0 = (v2.x - v1.x) * 256;
    const std::int64_t down1 = (v0.x - v2.x) * 256;
    const std::int64_t down2 = (v1.x - v0.x) * 256;
    // The weights' steps in the caller's vertex order.
    double steps[3] = {double(step0) * invArea, double(step1) * invArea, double(step2) * invArea};
    if (swapped) {
        std::swap(steps[1], steps[2]);
    }
    const std::int64_t px = std::int64_t(x0) * 256 + 128;
    const std::int64_t py0 = std::int64_t(y0) * 256 + 128;
    std::int64_t r0 = edge(v1, v2, px, py0);
    std::int64_t r1 = edge(v2, v0, px, py0);
    std::int64_t r2 = edge(v0, v1, px, py0);
    const int width = x1 - x0 + 1;
    for (int y = y0; y <= y1; ++y, r0 += down0, r1 += down1, r2 += down2) {
        std::int64_t s0 = 0, s1 = 0, s2 = 0;
        int start = 0;
        int end = 0;  // one past the run's last pixel
        if (width <= WalkedRow) {
            std::int64_t e0 = r0;
            std::int64_t e1 = r1;
            std::int64_t e2 = r2;
            // The covered pixels of a row are one run: skip to its start, then count it.
            int x = x0;
            while (x <= x1 && !(e0 + bias0 >= 0 && e1 + bias1 >= 0 && e2 + bias2 >= 0)) {
                e0 += step0;
                e1 += step1;
                e2 += step2;
                ++x;
            }
            if (x > x1) {
                continue;
            }
            s0 = e0;
            s1 = e1;
            s2 = e2;
            start = x;
            while (x <= x1 && e0 + bias0 >= 0 && e1 + bias1 >= 0 && e2 + bias2 >= 0) {
                e0 += step0;
                e1 += step1;
                e2 += step2;
                ++x;
            }
            end = x;
        } else {
            // Each edge holds on one side of a pixel along the row, so the run is where the three sides
            // meet: found from each edge's crossing instead of testing every pixel of the row.
            int lo = 0;
            int hi = width;
            rowRunOf(r0 + bias0, step0, width, lo, hi);
            rowRunOf(r1 + bias1, step1, width, lo, hi);
            rowRunOf(r2 + bias2, step2, width, lo, hi);
            if (lo >= hi) {
                continue;
            }
            start = x0 + lo;
            end = x0 + hi;
            s0 = r0 + step0 * lo;
            s1 = r1 + step1 * lo;
            s2 = r2 + step2 * lo;
        }
        double w[3] = {double(s0) * invArea, double(s1) * invArea, double(s2) * invArea};
        if (swapped) {
            std::swap(w[1], w[2]);
        }
        span(y, start, end - 1, w, steps);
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
