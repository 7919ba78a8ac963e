#include "libs/canvas/polygon_coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace zt::canvas {

void PolygonCoverage::reset(QSize box) {
    box_ = QSize(std::max(0, box.width()), std::max(0, box.height()));
    stride_ = box_.width() + 2;
    cells_.assign(size_t(stride_) * size_t(box_.height()), 0.0f);
    reach_.assign(size_t(box_.height()), {stride_, 0});
}

std::pair<int, int> PolygonCoverage::reach(int y) const {
    if (y < 0 || y >= box_.height()) {
        return {0, 0};
    }
    const auto [first, end] = reach_[size_t(y)];
    return {std::min(first, box_.width()), std::min(end, box_.width())};
}

namespace {

// ceil of values well inside the int range, without the library call the baseline instruction set
// makes of std::ceil: every edge of every polygon runs it.
inline int ceilInt(double v) {
    const int i = int(v);
    return i + int(v > double(i));
}

}  // namespace

namespace {

// The shares of an edge piece across the cells ia .. ib (at least three of them) of a row.
void spanAcross(float* row, double xa, double xb, int ia, int ib, double d) {
    const double fa = xa - double(ia);
    const double s = 1 / (xb - xa);
    const double a0 = 0.5 * s * (1 - fa) * (1 - fa);
    const double fb = xb - double(ib) + 1;
    const double am = 0.5 * s * fb * fb;
    row[ia] += float(d * a0);
    if (ib == ia + 2) {
        row[ia + 1] += float(d * (1 - a0 - am));
    } else {
        const double a1 = s * (1.5 - fa);
        row[ia + 1] += float(d * (a1 - a0));
        for (int xi = ia + 2; xi < ib - 1; ++xi) {
            row[xi] += float(d * s);
        }
        const double a2 = a1 + (ib - ia - 3) * s;
        row[ib - 1] += float(d * (1 - a2 - am));
    }
    row[ib] += float(d * am);
}

}  // namespace

// Inline: most pieces of the short edges of small shapes lie within one column, which takes two adds.
inline void PolygonCoverage::span(int y, float* row, double xa, double xb, double d) {
    spanInRow(reach_[size_t(y)], row, xa, xb, d);
}

Q_ALWAYS_INLINE void PolygonCoverage::spanInRow(std::pair<int, int>& reach, float* row, double xa, double xb,
                                                double d) {
    if (xa > xb) {
        std::swap(xa, xb);
    }
    const int ia = int(xa);
    const int ib = ceilInt(xb);
    // The cells ia .. max(ib, ia + 1) take a share.
    reach.first = std::min(reach.first, ia);
    if (ib <= ia + 1) {
        reach.second = std::max(reach.second, ia + 2);
        // Within one column: the part right of the edge's middle is covered.
        const double middle = 0.5 * (xa + xb) - double(ia);
        row[ia] += float(d - d * middle);
        row[ia + 1] += float(d * middle);
        return;
    }
    reach.second = std::max(reach.second, ib + 1);
    spanAcross(row, xa, xb, ia, ib, d);
}

// An edge wholly inside the box, walked row by row without clamps. The cells, the rows' reaches and
// the stride are the caller's locals: stores to the cells and reaches then leave them in registers.
Q_ALWAYS_INLINE void PolygonCoverage::lineInside(float* cells, std::pair<int, int>* reaches, int stride,
                                                 double x0, double y0, double x1, double y1) {
    if (y0 == y1) {
        return;
    }
    double d = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        d = -1;
    }
    int y = int(y0);
    float* row = cells + size_t(y) * size_t(stride);
    if (y1 <= double(y + 1)) {
        spanInRow(reaches[y], row, x0, x1, (y1 - y0) * d);
        return;
    }
    const double dxdy = (x1 - x0) / (y1 - y0);
    double ya = y0, xa = x0;
    for (;;) {
        const double yb = double(y + 1);
        if (y1 <= yb) {
            spanInRow(reaches[y], row, xa, x1, (y1 - ya) * d);
            return;
        }
        const double xb = x0 + (yb - y0) * dxdy;
        spanInRow(reaches[y], row, xa, xb, (yb - ya) * d);
        ya = yb;
        xa = xb;
        ++y;
        row += stride;
    }
}

inline void PolygonCoverage::line(QPointF from, QPointF to) {
    const double x0 = from.x(), y0 = from.y(), x1 = to.x(), y1 = to.y();
    // Most edges lie wholly inside the box (NaNs fail the tests).
    if (y0 >= 0 && y1 >= 0 && x0 >= 0 && x1 >= 0 && y0 <= box_.height() && y1 <= box_.height() &&
        x0 < box_.width() && x1 < box_.width()) {
        lineInside(cells_.data(), reach_.data(), stride_, x0, y0, x1, y1);
        return;
    }
    lineClamped(from, to);
}

void PolygonCoverage::add(std::span<const QPointF> points) {
    const size_t n = points.size();
    if (n < 3) {
        return;
    }
    // A polygon wholly inside the box (the usual case: boxes are made round their shapes) has its
    // edges walked without a test each; the same walk as an edge found inside one by one.
    const double w = box_.width(), h = box_.height();
    bool inside = true;
    for (const QPointF& p : points) {
        inside &= (p.x() >= 0) & (p.x() < w) & (p.y() >= 0) & (p.y() <= h);
    }
    if (inside) {
        float* const cells = cells_.data();
        std::pair<int, int>* const reaches = reach_.data();
        const int stride = stride_;
        double x0 = points[0].x(), y0 = points[0].y();
        for (size_t i = 1; i < n; ++i) {
            const double x1 = points[i].x(), y1 = points[i].y();
            lineInside(cells, reaches, stride, x0, y0, x1, y1);
            x0 = x1;
            y0 = y1;
        }
        lineInside(cells, reaches, stride, x0, y0, points[0].x(), points[0].y());
        return;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        line(points[i], points[i + 1]);
    }
    line(points[n - 1], points[0]);
}

void PolygonCoverage::lineClamped(QPointF from, QPointF to) {
    if (from.y() == to.y() || !std::isfinite(from.x()) || !std::isfinite(from.y()) ||
        !std::isfinite(to.x()) || !std::isfinite(to.y())) {
        return;
    }
    const double dir = from.y() < to.y() ? 1.0 : -1.0;
    const QPointF top = from.y() < to.y() ? from : to;
    const QPointF bottom = from.y() < to.y() ? to : from;
    const double dxdy = (bottom.x() - top.x()) / (bottom.y() - top.y());
    const double y0 = std::max(0.0, top.y());
    const double y1 = std::min(double(box_.height()), bottom.y());
    if (!(y0 < y1)) {
        return;
    }
    const double right = double(box_.width());
    const auto clampX = [right](double x) { return std::clamp(x, 0.0, right); };
    double x = top.x() + (y0 - top.y()) * dxdy;
    const int last = ceilInt(y1);
    for (int y = int(y0); y < last; ++y) {
        const double from0 = std::max(double(y), y0);
        const double to0 = std::min(double(y + 1), y1);
        const double dy = to0 - from0;
        const double xnext = x + dxdy * dy;
        const double d = dy * dir;
        float* row = cells_.data() + size_t(y) * size_t(stride_);
        const double xa = clampX(std::min(x, xnext));
        const double xb = clampX(std::max(x, xnext));
        span(y, row, xa, xb, d);
        x = xnext;
    }
}

void PolygonCoverage::takeRow(int y, quint8* out, bool evenOdd) {
    evenOdd ? takeRowBy<true>(y, out) : takeRowBy<false>(y, out);
}

template <bool EvenOdd>
void PolygonCoverage::takeRowBy(int y, quint8* out) {
    if (y < 0 || y >= box_.height()) {
        return;
    }
    float* row = cells_.data() + size_t(y) * size_t(stride_);
    const int w = box_.width();
    // Left of the cells edges reached the coverage is 0, and right of them the turns have summed
    // back to 0.
    std::pair<int, int>& reach = reach_[size_t(y)];
    const int first = std::min(reach.first, w), end = std::min(reach.second, w);
    reach = {stride_, 0};
    if (first >= end) {
        std::memset(out, 0, size_t(w));
        row[w] = 0;
        row[w + 1] = 0;
        return;
    }
    std::memset(out, 0, size_t(first));
    double sum = 0;
    quint8 covered = 0;
    constexpr int kRun = 8;
    for (int x = first; x < end;) {
        // No edge crosses a run of empty cells: its coverage is the one before it.
        if (x + kRun <= w) {
            std::uint32_t any = 0;
            for (int k = 0; k < kRun; ++k) {
                std::uint32_t bits = 0;
                std::memcpy(&bits, row + x + k, sizeof bits);
                any |= bits;
            }
            if (any == 0) {
                std::memset(out + x, covered, kRun);
                x += kRun;
                continue;
            }
        }
        sum += double(row[x]);
        row[x] = 0;
        const double a = std::abs(sum) * 256;
        if constexpr (EvenOdd) {
            // Two turns cover nothing: the running coverage taken modulo 512 and folded about 256.
            const int c = int(a) & 511;
            covered = quint8(c > 256 ? 512 - c : std::min(c, 255));
        } else {
            covered = quint8(a >= 255 ? 255 : int(a));
        }
        out[x] = covered;
        ++x;
    }
    std::memset(out + end, covered, size_t(w - end));
    row[box_.width()] = 0;
    row[box_.width() + 1] = 0;
}

void PolygonCoverage::takeBlocks(int y, quint8* out, const quint32* blocks) {
    if (y < 0 || y >= box_.height()) {
        return;
    }
    float* row = cells_.data() + size_t(y) * size_t(stride_);
    const int w = box_.width();
    const int words = (stride_ + kBlock * 32 - 1) / (kBlock * 32);
    reach_[size_t(y)] = {stride_, 0};
    double sum = 0;
    for (int i = 0; i < words; ++i) {
        for (quint32 bits = blocks[i]; bits != 0; bits &= bits - 1) {
            const int from = (i * 32 + std::countr_zero(bits)) * kBlock;
            const int end = std::min(from + kBlock, stride_);
            for (int x = from; x < end; ++x) {
                sum += double(row[x]);
                row[x] = 0;
                if (x < w) {
                    const double a = std::abs(sum) * 256;
                    out[x] = quint8(a >= 255 ? 255 : int(a));
                }
            }
        }
    }
}

}  // namespace zt::canvas
