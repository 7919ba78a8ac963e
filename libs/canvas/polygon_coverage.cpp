#include "libs/canvas/polygon_coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

template <int N>
void PolygonCoverage::takeBlocksBy(PolygonCoverage* const* coverages, int y, quint8* const* outs,
                                   const quint32* blocks) {
    const PolygonCoverage& first = *coverages[0];
    const int w = first.box_.width(), stride = first.stride_;
    const int words = (stride + kBlock * 32 - 1) / (kBlock * 32);
    float* rows[N];
    quint8* out[N];
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
        rows[k] = coverages[k]->cells_.data() + size_t(y) * size_t(stride);
        out[k] = outs[k];
        coverages[k]->reach_[size_t(y)] = {stride, 0};
    }
#if defined(__SSE2__)
    // Two coverages' sums to a register, each lane the same adds as a sum alone; an odd one alone.
    constexpr int kPairs = N / 2;
    __m128d pairs[kPairs > 0 ? kPairs : 1];
#pragma GCC unroll 2
    for (int p = 0; p < kPairs; ++p) {
        pairs[p] = _mm_setzero_pd();
    }
    double odd = 0;
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m128d scale = _mm_set1_pd(256), full = _mm_set1_pd(255);
#else
    double sum[N] = {};
#endif
    for (int i = 0; i < words; ++i) {
        for (quint32 bits = blocks[i]; bits != 0; bits &= bits - 1) {
            const int from = (i * 32 + std::countr_zero(bits)) * kBlock;
            const int end = std::min(from + kBlock, stride);
            for (int x = from; x < end; ++x) {
#if defined(__SSE2__)
#pragma GCC unroll 2
                for (int p = 0; p < kPairs; ++p) {
                    float* const a = rows[2 * p] + x;
                    float* const b = rows[2 * p + 1] + x;
                    pairs[p] =
                        _mm_add_pd(pairs[p], _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(a), _mm_load_ss(b))));
                    *a = 0;
                    *b = 0;
                }
                if constexpr (N % 2 == 1) {
                    odd += double(rows[N - 1][x]);
                    rows[N - 1][x] = 0;
                }
                if (x < w) {
                    // min(255, a) is 255 from 255 on and a below (NaN too, as std::min takes it): the
                    // bytes of `a >= 255 ? 255 : int(a)`, without a branch on each coverage.
#pragma GCC unroll 2
                    for (int p = 0; p < kPairs; ++p) {
                        const __m128d a = _mm_mul_pd(_mm_and_pd(pairs[p], magnitude), scale);
                        const __m128i c = _mm_cvttpd_epi32(_mm_min_pd(full, a));
                        out[2 * p][x] = quint8(_mm_cvtsi128_si32(c));
                        out[2 * p + 1][x] = quint8(_mm_cvtsi128_si32(_mm_srli_si128(c, 4)));
                    }
                    if constexpr (N % 2 == 1) {
                        out[N - 1][x] = quint8(int(std::min(std::abs(odd) * 256, 255.0)));
                    }
                }
#else
#pragma GCC unroll 4
                for (int k = 0; k < N; ++k) {
                    sum[k] += double(rows[k][x]);
                    rows[k][x] = 0;
                }
                if (x < w) {
#pragma GCC unroll 4
                    for (int k = 0; k < N; ++k) {
                        out[k][x] = quint8(int(std::min(std::abs(sum[k]) * 256, 255.0)));
                    }
                }
#endif
            }
        }
    }
}

void PolygonCoverage::takeBlocks(std::span<PolygonCoverage* const> coverages, int y, quint8* const* outs,
                                 const quint32* blocks) {
    if (coverages.empty()) {
        return;
    }
    Q_ASSERT(std::all_of(coverages.begin(), coverages.end(),
                         [&](const PolygonCoverage* c) { return c->box_ == coverages[0]->box_; }));
    if (y < 0 || y >= coverages[0]->box_.height()) {
        return;
    }
    // In groups of up to four: the sums of a group stay in registers.
    for (size_t at = 0; at < coverages.size();) {
        const size_t left = coverages.size() - at;
        if (left >= 4) {
            takeBlocksBy<4>(coverages.data() + at, y, outs + at, blocks);
            at += 4;
        } else if (left == 3) {
            takeBlocksBy<3>(coverages.data() + at, y, outs + at, blocks);
            at += 3;
        } else if (left == 2) {
            takeBlocksBy<2>(coverages.data() + at, y, outs + at, blocks);
            at += 2;
        } else {
            takeBlocksBy<1>(coverages.data() + at, y, outs + at, blocks);
            at += 1;
        }
    }
}

}  // namespace zt::canvas
