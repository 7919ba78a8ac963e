#include "core/cosmetics/borders/ring_pixels.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/cosmetics/glow_batch.h"
#include "libs/canvas/cpu_lanes.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics::ringpx {

using canvas::Premul;

namespace {

// The canvas's per-pixel sums for sampled triangles, four channels at a time in the order of a
// pixel's bytes (b, g, r, a), so that a glow added here has the bytes of the same glow drawn there.
using Lanes = float __attribute__((vector_size(16)));

inline Lanes lanesOf(const Premul& p) {
    return Lanes{p.b, p.g, p.r, p.a};
}

inline Lanes lanesOfPixel(QRgb p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(int(p));
    const __m128i ints = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    return Lanes(_mm_cvtepi32_ps(ints)) * (1.0f / 255.0f);
}

inline QRgb pixelOfLanes(Lanes v) {
    const __m128 clamped = _mm_min_ps(_mm_max_ps(__m128(v), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i ints =
        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    const __m128i shorts = _mm_packs_epi32(ints, ints);
    const __m128i alpha = _mm_shufflelo_epi16(shorts, 0xFF);
    const __m128i capped = _mm_min_epi16(shorts, alpha);
    return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(capped, capped)));
}

// As the rasteriser snaps a device coordinate (1/256 of a pixel).
double snapped(double v) {
    return std::nearbyint(v * 256.0) / 256.0;
}

// The alphas of an image every pixel of which is white at its alpha (a glow sprite), each as the float
// the canvas's sampler converts it to (byte / 255), with a clear texel added on every side: row y + 1,
// column x + 1 holds texel (x, y), and a row is the image's width plus two. A sample is then one
// number, and a sample point clamped into the padded table reads only clear texels wherever the
// canvas's sampler would skip the pixel. Null for any other image, or one whose edge texels are not
// clear (there a quad the canvas skips would read lit texels). Kept for the last few images seen on
// this thread (a painter draws with two or three sprites).
const float* whiteAlphas(const QImage& image) {
    struct Seen {
        qint64 key = -1;
        bool white = false;
        std::vector<float> alphas;
    };
    thread_local std::array<Seen, 4> seen;
    thread_local size_t next = 0;
    const qint64 key = image.cacheKey();
    for (const Seen& s : seen) {
        if (s.key == key) {
            return s.white ? s.alphas.data() : nullptr;
        }
    }
    Seen& s = seen[next];
    next = (next + 1) % seen.size();
    s.key = key;
    s.white = image.format() == QImage::Format_ARGB32_Premultiplied;
    const int w = image.width();
    const int h = image.height();
    const size_t stride = size_t(w) + 2;
    s.alphas.assign(s.white ? stride * (size_t(h) + 2) : 0, 0.0f);
    constexpr float k = 1.0f / 255.0f;
    for (int y = 0; s.white && y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = qAlpha(row[x]);
            if (qRed(row[x]) != a || qGreen(row[x]) != a || qBlue(row[x]) != a ||
                (a != 0 && (x == 0 || y == 0 || x == w - 1 || y == h - 1))) {
                s.white = false;
                break;
            }
            s.alphas[(size_t(y) + 1) * stride + size_t(x) + 1] = float(a) * k;
        }
    }
    return s.white ? s.alphas.data() : nullptr;
}

// Adds `tint` times the bilinear sample of a padded alpha table (`whiteAlphas`, of a sw × sh image)
// into `count` pixels from `row`, the sample point starting at (fx, fy) (texels, less half a texel) and
// moving by (dx, dy) a pixel. Four pixels at a time: the points in floats, clamped into the table, the
// four texels of each read in pairs, the weights as the canvas's sampler takes them. Each channel adds
// round(sample × tint × 255) to the pixel's byte, saturated: the canvas's sum, min(1, sample × tint +
// byte / 255) rounded to a byte, but for a sum that lands within float error of half a byte. The
// tint is premultiplied, so no colour passes its alpha. `room` (at least `count`) pixels from `row` may
// be written: the lanes past the run add nothing, so four pixels are written at once wherever they fit.
// Whether any pixel was lit.
bool addSampledRow(QRgb* row, int count, int room, double fx, double fy, double dx, double dy,
                   const float* padded, int sw, int sh, const Lanes& tint) {
    const int stride = sw + 2;
    const __m128 lanes = _mm_setr_ps(0, 1, 2, 3);
    const __m128 u0 = _mm_set1_ps(float(fx + 1)), v0 = _mm_set1_ps(float(fy + 1));
    const __m128 du = _mm_set1_ps(float(dx)), dv = _mm_set1_ps(float(dy));
    const __m128 zero = _mm_setzero_ps();
    // The last texel column (row) of the table that a quad may start at: beyond the image by one.
    const __m128 lastU = _mm_set1_ps(float(sw) + 0.5f), lastV = _mm_set1_ps(float(sh) + 0.5f);
    const __m128i rowStep = _mm_set1_epi32((stride << 16) | 1);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 end = _mm_set1_ps(float(count));
    const __m128 tb = _mm_set1_ps(tint[0] * 255.0f), tg = _mm_set1_ps(tint[1] * 255.0f),
                 tr = _mm_set1_ps(tint[2] * 255.0f), ta = _mm_set1_ps(tint[3] * 255.0f);
    int lit = 0;
    // Stepped four pixels at a time: the points drift by a few float steps along a run, far within
    // what the weights resolve.
    __m128 at = lanes;
    __m128 uk = _mm_add_ps(u0, _mm_mul_ps(lanes, du)), vk = _mm_add_ps(v0, _mm_mul_ps(lanes, dv));
    const __m128 four = _mm_set1_ps(4.0f), du4 = _mm_mul_ps(du, four), dv4 = _mm_mul_ps(dv, four);
    for (int k = 0; k < count;
         k += 4, at = _mm_add_ps(at, four), uk = _mm_add_ps(uk, du4), vk = _mm_add_ps(vk, dv4)) {
        const __m128 u = _mm_min_ps(_mm_max_ps(uk, zero), lastU);
        const __m128 v = _mm_min_ps(_mm_max_ps(vk, zero), lastV);
        const __m128i tx = _mm_cvttps_epi32(u), ty = _mm_cvttps_epi32(v);
        const __m128 wx = _mm_sub_ps(u, _mm_cvtepi32_ps(tx));
        const __m128 wy = _mm_sub_ps(v, _mm_cvtepi32_ps(ty));
        alignas(16) std::int32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index),
                        _mm_madd_epi16(_mm_or_si128(tx, _mm_slli_epi32(ty, 16)), rowStep));
        const auto pairs = [](const float* a, const float* b) {
            return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(a)),
                                reinterpret_cast<const __m64*>(b));
        };
        const float* q0 = padded + index[0];
        const float* q1 = padded + index[1];
        const float* q2 = padded + index[2];
        const float* q3 = padded + index[3];
        const __m128 top01 = pairs(q0, q1), top23 = pairs(q2, q3);
        const __m128 low01 = pairs(q0 + stride, q1 + stride), low23 = pairs(q2 + stride, q3 + stride);
        const __m128 q00 = _mm_shuffle_ps(top01, top23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 q10 = _mm_shuffle_ps(top01, top23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 q01 = _mm_shuffle_ps(low01, low23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 q11 = _mm_shuffle_ps(low01, low23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 upper = _mm_add_ps(q00, _mm_mul_ps(_mm_sub_ps(q10, q00), wx));
        const __m128 lower = _mm_add_ps(q01, _mm_mul_ps(_mm_sub_ps(q11, q01), wx));
        const __m128 sample =
            _mm_and_ps(_mm_add_ps(upper, _mm_mul_ps(_mm_sub_ps(lower, upper), wy)), _mm_cmplt_ps(at, end));
        const int mask = _mm_movemask_ps(_mm_cmpneq_ps(sample, zero));
        if (mask == 0) {
            continue;
        }
        lit |= mask;
        const auto channel = [&](__m128 t) {
            return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(sample, t), half));
        };
        const __m128i add =
            _mm_or_si128(_mm_or_si128(channel(tb), _mm_slli_epi32(channel(tg), 8)),
                         _mm_or_si128(_mm_slli_epi32(channel(tr), 16), _mm_slli_epi32(channel(ta), 24)));
        if (k + 4 <= room) {
            auto* d = reinterpret_cast<__m128i*>(row + k);
            _mm_storeu_si128(d, _mm_adds_epu8(_mm_loadu_si128(d), add));
        } else {
            alignas(16) QRgb sums[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(sums), add);
            for (int j = 0; j < 4; ++j) {
                if ((mask >> j) & 1) {
                    row[k + j] = QRgb(_mm_cvtsi128_si32(
                        _mm_adds_epu8(_mm_cvtsi32_si128(int(row[k + j])), _mm_cvtsi32_si128(int(sums[j])))));
                }
            }
        }
    }
    return lit != 0;
}

// The pairs of floats at `padded + at[i]`, i = 0..3, in that order.
__attribute__((target("avx2"))) inline __m256 texelPairs(const float* padded, __m128i at) {
    return _mm256_castpd_ps(_mm256_i32gather_pd(reinterpret_cast<const double*>(padded), at, 4));
}

// Pixels that a shuffle within the 128-bit halves left as 0 1 4 5 | 2 3 6 7, put back in order.
__attribute__((target("avx2"))) inline __m256 inOrder(__m256 v) {
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0xD8));
}

// What `addSampledRowWide` keeps over the rows of one glow: the steps a pixel, the table's limits and
// the tint's channels.
struct WideGlow {
    __m128 du, dv, du4, dv4;
    __m256 lastU, lastV, tb, tg, tr, ta;
    __m256i rowStep, below;
};

__attribute__((target("avx2"))) inline WideGlow wideGlowOf(double dx, double dy, int sw, int sh,
                                                           const Lanes& tint) {
    WideGlow g;
    g.du = _mm_set1_ps(float(dx));
    g.dv = _mm_set1_ps(float(dy));
    const __m128 four = _mm_set1_ps(4.0f);
    g.du4 = _mm_mul_ps(g.du, four);
    g.dv4 = _mm_mul_ps(g.dv, four);
    g.lastU = _mm256_set1_ps(float(sw) + 0.5f);
    g.lastV = _mm256_set1_ps(float(sh) + 0.5f);
    g.rowStep = _mm256_set1_epi32(((sw + 2) << 16) | 1);
    g.below = _mm256_set1_epi32(sw + 2);
    g.tb = _mm256_set1_ps(tint[0] * 255.0f);
    g.tg = _mm256_set1_ps(tint[1] * 255.0f);
    g.tr = _mm256_set1_ps(tint[2] * 255.0f);
    g.ta = _mm256_set1_ps(tint[3] * 255.0f);
    return g;
}

// `addSampledRow` eight pixels at a time, on processors with AVX2, with the glow's steps and tint in
// `g`. Every lane goes through the same float operations as there, the sample points included: the
// two halves of a step are the two four-pixel steps, each point reached by the same chain of
// additions, so the bytes are the same.
__attribute__((target("avx2"), always_inline)) inline bool addSampledRowWideBy(const WideGlow& g, QRgb* row,
                                                                               int count, int room, double fx,
                                                                               double fy,
                                                                               const float* padded) {
    const __m128 lanes = _mm_setr_ps(0, 1, 2, 3);
    const __m128 u0 = _mm_set1_ps(float(fx + 1)), v0 = _mm_set1_ps(float(fy + 1));
    const __m256 zero = _mm256_setzero_ps();
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 end = _mm256_set1_ps(float(count));
    const __m256 eight = _mm256_set1_ps(8.0f);
    int lit = 0;
    __m256 at = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    // The first four-pixel step's points; each later one is the one before plus four steps.
    __m128 uk = _mm_add_ps(u0, _mm_mul_ps(lanes, g.du)), vk = _mm_add_ps(v0, _mm_mul_ps(lanes, g.dv));
    for (int k = 0; k < count; k += 8, at = _mm256_add_ps(at, eight)) {
        const __m128 uNext = _mm_add_ps(uk, g.du4), vNext = _mm_add_ps(vk, g.dv4);
        const __m256 uw = _mm256_insertf128_ps(_mm256_castps128_ps256(uk), uNext, 1);
        const __m256 vw = _mm256_insertf128_ps(_mm256_castps128_ps256(vk), vNext, 1);
        uk = _mm_add_ps(uNext, g.du4);
        vk = _mm_add_ps(vNext, g.dv4);
        const __m256 u = _mm256_min_ps(_mm256_max_ps(uw, zero), g.lastU);
        const __m256 v = _mm256_min_ps(_mm256_max_ps(vw, zero), g.lastV);
        const __m256i tx = _mm256_cvttps_epi32(u), ty = _mm256_cvttps_epi32(v);
        const __m256 wx = _mm256_sub_ps(u, _mm256_cvtepi32_ps(tx));
        const __m256 wy = _mm256_sub_ps(v, _mm256_cvtepi32_ps(ty));
        const __m256i index = _mm256_madd_epi16(_mm256_or_si256(tx, _mm256_slli_epi32(ty, 16)), g.rowStep);
        // Each pixel's two texels of a row side by side, read as one eight-byte pair: four reads of
        // four pairs, not four of eight single texels.
        const __m256i lowIndex = _mm256_add_epi32(index, g.below);
        const __m256 top03 = texelPairs(padded, _mm256_castsi256_si128(index));
        const __m256 top47 = texelPairs(padded, _mm256_extracti128_si256(index, 1));
        const __m256 low03 = texelPairs(padded, _mm256_castsi256_si128(lowIndex));
        const __m256 low47 = texelPairs(padded, _mm256_extracti128_si256(lowIndex, 1));
        const __m256 q00 = inOrder(_mm256_shuffle_ps(top03, top47, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256 q10 = inOrder(_mm256_shuffle_ps(top03, top47, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256 q01 = inOrder(_mm256_shuffle_ps(low03, low47, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256 q11 = inOrder(_mm256_shuffle_ps(low03, low47, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256 upper = _mm256_add_ps(q00, _mm256_mul_ps(_mm256_sub_ps(q10, q00), wx));
        const __m256 lower = _mm256_add_ps(q01, _mm256_mul_ps(_mm256_sub_ps(q11, q01), wx));
        const __m256 sample =
            _mm256_and_ps(_mm256_add_ps(upper, _mm256_mul_ps(_mm256_sub_ps(lower, upper), wy)),
                          _mm256_cmp_ps(at, end, _CMP_LT_OQ));
        const int mask = _mm256_movemask_ps(_mm256_cmp_ps(sample, zero, _CMP_NEQ_UQ));
        if (mask == 0) {
            continue;
        }
        lit |= mask;
        const __m256i cb = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(sample, g.tb), half));
        const __m256i cg = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(sample, g.tg), half));
        const __m256i cr = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(sample, g.tr), half));
        const __m256i ca = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(sample, g.ta), half));
        const __m256i add =
            _mm256_or_si256(_mm256_or_si256(cb, _mm256_slli_epi32(cg, 8)),
                            _mm256_or_si256(_mm256_slli_epi32(cr, 16), _mm256_slli_epi32(ca, 24)));
        if (k + 8 <= room) {
            auto* d = reinterpret_cast<__m256i*>(row + k);
            _mm256_storeu_si256(d, _mm256_adds_epu8(_mm256_loadu_si256(d), add));
            continue;
        }
        alignas(32) QRgb sums[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums), add);
        for (int j = 0; j < 8; ++j) {
            if ((mask >> j) & 1) {
                row[k + j] = QRgb(_mm_cvtsi128_si32(
                    _mm_adds_epu8(_mm_cvtsi32_si128(int(row[k + j])), _mm_cvtsi32_si128(int(sums[j])))));
            }
        }
    }
    return lit != 0;
}

// One row of a glow: the device row, its run of columns [xa, xb] and its first sample point.
struct GlowSpan {
    int y, xa, xb;
    double fx, fy;
};

// What `addGlow` finds each row's run from: the quad's first corner, the device-to-texel steps, the
// circle's quadratic and the layer's columns.
struct GlowRows {
    double c0x, c0y, iux, iuy, ivx, ivy, a, halfOverA;
    int left, right;
};

// The rows a glow lights, which of them any pixel was lit in.
struct LitRows {
    int left, right, top, bottom;  // empty while left > right
    void add(const GlowSpan& span) {
        left = std::min(left, span.xa);
        right = std::max(right, span.xb);
        top = std::min(top, span.y);
        bottom = std::max(bottom, span.y);
    }
};

// `count` spans of one glow added as `addSampledRowWide` adds each, the glow's steps and tint set up
// once for all of them. Rows start at `bits` (row `top` of the layer), `stride` bytes apart, their
// first pixel column `left`; no pixel right of `right` is written.
__attribute__((target("avx2"))) void addSampledSpansWide(uchar* bits, qsizetype stride, int top, int left,
                                                         int right, const GlowSpan* spans, int count,
                                                         double dx, double dy, const float* padded, int sw,
                                                         int sh, const Lanes& tint, LitRows& lit) {
    const WideGlow g = wideGlowOf(dx, dy, sw, sh, tint);
    for (int k = 0; k < count; ++k) {
        const GlowSpan& span = spans[k];
        QRgb* row = reinterpret_cast<QRgb*>(bits + stride * (span.y - top)) - left;
        if (addSampledRowWideBy(g, row + span.xa, span.xb - span.xa + 1, right - span.xa + 1, span.fx,
                                span.fy, padded)) {
            lit.add(span);
        }
    }
}

// The runs of rows [first, last] (`addGlow`'s test, row by row) into `spans`, four rows at a time
// with AVX2: the same operations on doubles in the same order, so the same runs and sample points.
// Returns how many rows hold one.
__attribute__((target("avx2"))) int glowSpansWide(int first, int last, const GlowRows& g, GlowSpan* spans) {
    const __m256d c0y = _mm256_set1_pd(g.c0y);
    const __m256d iux = _mm256_set1_pd(g.iux), iuy = _mm256_set1_pd(g.iuy);
    const __m256d ivx = _mm256_set1_pd(g.ivx), ivy = _mm256_set1_pd(g.ivy);
    const __m256d uAt0 = _mm256_set1_pd(g.iux * g.c0x), vAt0 = _mm256_set1_pd(g.ivx * g.c0x);
    const __m256d fourA = _mm256_set1_pd(4 * g.a), halfOverA = _mm256_set1_pd(g.halfOverA);
    const __m256d half = _mm256_set1_pd(0.5), two = _mm256_set1_pd(2), texels = _mm256_set1_pd(64);
    const __m256d radius2 = _mm256_set1_pd(64.0 * 64.0), zero = _mm256_setzero_pd();
    const __m128i left = _mm_set1_epi32(g.left), right = _mm_set1_epi32(g.right);
    int count = 0;
    for (int y = first; y <= last; y += 4) {
        const __m128i rows = _mm_add_epi32(_mm_set1_epi32(y), _mm_setr_epi32(0, 1, 2, 3));
        const __m256d dy = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(rows), half), c0y);
        const __m256d u0 = _mm256_sub_pd(_mm256_mul_pd(iuy, dy), uAt0);
        const __m256d v0 = _mm256_sub_pd(_mm256_mul_pd(ivy, dy), vAt0);
        const __m256d cu = _mm256_sub_pd(u0, texels), cv = _mm256_sub_pd(v0, texels);
        const __m256d b = _mm256_mul_pd(two, _mm256_add_pd(_mm256_mul_pd(cu, iux), _mm256_mul_pd(cv, ivx)));
        const __m256d cc =
            _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(cu, cu), _mm256_mul_pd(cv, cv)), radius2);
        const __m256d disc = _mm256_sub_pd(_mm256_mul_pd(b, b), _mm256_mul_pd(fourA, cc));
        const int crossing = _mm256_movemask_pd(_mm256_cmp_pd(disc, zero, _CMP_GT_OQ));
        if (crossing == 0) {
            continue;
        }
        const __m256d root = _mm256_sqrt_pd(_mm256_max_pd(disc, zero));
        const __m256d minusB = _mm256_xor_pd(b, _mm256_set1_pd(-0.0));
        const __m256d from = _mm256_mul_pd(_mm256_sub_pd(minusB, root), halfOverA);
        const __m256d to = _mm256_mul_pd(_mm256_add_pd(minusB, root), halfOverA);
        const __m128i xa =
            _mm_max_epi32(left, _mm256_cvttpd_epi32(_mm256_ceil_pd(_mm256_sub_pd(from, half))));
        const __m128i xb =
            _mm_min_epi32(right, _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_sub_pd(to, half))));
        const __m256d xaMiddle = _mm256_add_pd(_mm256_cvtepi32_pd(xa), half);
        const __m256d fx = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(iux, xaMiddle), u0), half);
        const __m256d fy = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(ivx, xaMiddle), v0), half);
        alignas(16) std::int32_t as[4], bs[4];
        alignas(32) double fxs[4], fys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(as), xa);
        _mm_store_si128(reinterpret_cast<__m128i*>(bs), xb);
        _mm256_store_pd(fxs, fx);
        _mm256_store_pd(fys, fy);
        for (int j = 0; j < 4 && y + j <= last; ++j) {
            if (((crossing >> j) & 1) != 0 && as[j] <= bs[j]) {
                spans[count++] = {y + j, as[j], bs[j], fxs[j], fys[j]};
            }
        }
    }
    return count;
}

}  // namespace

PlaceCanvas::PlaceCanvas(const DevicePlace& place, QImage& image, const QRect& rect) : image_(image) {
    image_.setDevicePixelRatio(place.ratio);
    auto c = std::make_unique<canvas::RasterCanvas>(image_);
    c->translate((place.fraction.x() - rect.left()) / place.ratio,
                 (place.fraction.y() - rect.top()) / place.ratio);
    c->scale(place.logical);
    c->translate(-place.centre.x(), -place.centre.y());
    canvas_ = std::move(c);
}

PlaceCanvas::~PlaceCanvas() {
    canvas_.reset();
    image_.setDevicePixelRatio(1);
}

canvas::Canvas& PlaceCanvas::canvas() {
    return *canvas_;
}

bool DevicePlace::sameAs(const DevicePlace& other) const {
    return scale == other.scale && ratio == other.ratio &&
           std::abs(fraction.x() - other.fraction.x()) < 1.0 / 512 &&
           std::abs(fraction.y() - other.fraction.y()) < 1.0 / 512;
}

QRect DevicePlace::around(double half) const {
    const double h = half * scale;
    const int left = int(std::floor(fraction.x() - h));
    const int top = int(std::floor(fraction.y() - h));
    const int right = int(std::ceil(fraction.x() + h));
    const int bottom = int(std::ceil(fraction.y() + h));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRectF DevicePlace::local(const QRect& r) const {
    return QRectF(centre + (QPointF(r.topLeft()) - fraction) / scale, QSizeF(r.size()) / scale);
}

QPointF DevicePlace::snapped(int steps) const {
    const auto middle = [steps](double f) {
        return (std::clamp(std::floor(f * steps), 0.0, double(steps - 1)) + 0.5) / steps;
    };
    return centre + (QPointF(middle(fraction.x()), middle(fraction.y())) - fraction) / scale;
}

QRect DevicePlace::square(double half) const {
    const QRect r = around(half);
    return QRect(r.topLeft(), QSize(std::max(r.width(), r.height()), std::max(r.width(), r.height())));
}

std::optional<DevicePlace> placeUnder(const QTransform& m, double ratio, QPointF centre) {
    const double logical = m.m11();
    if (m.type() > QTransform::TxScale || !(logical > 0) || !(ratio > 0) ||
        std::abs(m.m22() - logical) > 1e-9 * logical) {
        return std::nullopt;
    }
    const QPointF at = m.map(centre) * ratio;
    if (!(std::abs(at.x()) < 1e7) || !(std::abs(at.y()) < 1e7)) {
        return std::nullopt;
    }
    DevicePlace place;
    place.scale = logical * ratio;
    place.ratio = ratio;
    place.logical = logical;
    place.centre = centre;
    place.base = QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
    place.fraction = at - QPointF(place.base);
    return place;
}

std::optional<DevicePlace> placeOn(canvas::Canvas& canvas, QPointF centre) {
    // Only a raster canvas: a recording may be played back at another scale.
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr) {
        return std::nullopt;
    }
    return placeUnder(canvas.getTransform(), canvas.deviceScale(), centre);
}

std::optional<DevicePlace> placeWithin(canvas::Canvas& canvas, QPointF centre, double half, int maxSide) {
    std::optional<DevicePlace> place = placeOn(canvas, centre);
    if (place) {
        const QRect r = place->around(half);
        if (r.width() > maxSide || r.height() > maxSide) {
            return std::nullopt;
        }
    }
    return place;
}

QImage bake(const DevicePlace& place, const QRect& rect, const std::function<void(canvas::Canvas&)>& draw,
            QRgb fill) {
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.fill(fill);
    {
        PlaceCanvas c(place, image, rect);
        draw(c.canvas());
    }
    return image;
}

namespace {

// The rows and columns where `differs(y, x)` holds for some pixel, read from the outside in: rows
// wholly alike are skipped as a whole (`rowAlike`), and within the others only the columns outside
// those found so far are read.
template <typename RowAlike, typename Differs>
QRect boundsWhere(int w, int h, const RowAlike& rowAlike, const Differs& differs) {
    int top = 0;
    while (top < h && rowAlike(top)) {
        ++top;
    }
    if (top == h) {
        return {};
    }
    int bottom = h - 1;
    while (bottom > top && rowAlike(bottom)) {
        --bottom;
    }
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        int x = 0;
        while (x < left && !differs(y, x)) {
            ++x;
        }
        if (x == left && left == w) {
            continue;  // alike all along
        }
        left = std::min(left, x);
        int r = w - 1;
        while (r > right && !differs(y, r)) {
            --r;
        }
        right = std::max(right, r);
    }
    return left <= right ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}

// An image's rows found from its bits and stride: the scans read a row for each pixel they look at,
// and asking the image for it each time cost more than the comparison.
struct Rows {
    explicit Rows(const QImage& image) : bits(image.constBits()), stride(image.bytesPerLine()) {}
    const QRgb* operator()(int y) const {
        return reinterpret_cast<const QRgb*>(bits + qsizetype(y) * stride);
    }
    const uchar* bits;
    qsizetype stride;
};

}  // namespace

QRect usedBounds(const QImage& image) {
    const int w = image.width();
    const Rows line(image);
    return boundsWhere(
        w, image.height(),
        [&](int y) {
            const QRgb* l = line(y);
            return std::all_of(l, l + w, [](QRgb p) { return p == 0; });
        },
        [&](int y, int x) { return line(y)[x] != 0; });
}

QRect changedBounds(const QImage& a, const QImage& b) {
    const int w = a.width();
    const Rows lineA(a);
    const Rows lineB(b);
    return boundsWhere(
        w, a.height(), [&](int y) { return std::memcmp(lineA(y), lineB(y), size_t(w) * sizeof(QRgb)) == 0; },
        [&](int y, int x) { return lineA(y)[x] != lineB(y)[x]; });
}

void drawOnPixels(canvas::Canvas& canvas, const DevicePlace& place, const QImage& image, QPoint origin,
                  const QRect& source, const canvas::Paint& paint) {
    if (source.isEmpty() || image.isNull()) {
        return;
    }
    canvas.drawImageRect(image, QRectF(source), place.local(source.translated(origin)), paint);
}

SweepTable::SweepTable(const canvas::Shader& sweep) {
    for (int j = 0; j < kSize; ++j) {
        const double a = 2 * M_PI * j / (kSize - 1);
        table_[size_t(j)] = sweep.sample(QPointF(std::cos(a), std::sin(a)));
    }
}

struct SweptRing::Place {
    DevicePlace at;
    struct Pixel {
        int index = 0;    // into the frame's image
        float turns = 0;  // the pixel's angle round the centre, in turns
    };
    std::vector<Pixel> pixels;
    QRect used;  // relative to the frame's top-left corner
    FramePixels frame;
};

SweptRing::SweptRing() {
    blit_.color = 0xFFFFFFFFu;
    blit_.filterQuality = canvas::FilterQuality::None;
}

SweptRing::~SweptRing() = default;
SweptRing::SweptRing(SweptRing&&) noexcept = default;
SweptRing& SweptRing::operator=(SweptRing&&) noexcept = default;

void SweptRing::reset(const canvas::Paint& paint, double radius) {
    places_.clear();
    radius_ = radius;
    const bool takes = paint.shader && paint.shader->isValid() &&
                       paint.shader->kind() == canvas::Shader::Kind::Sweep && paint.color.alpha() == 255 &&
                       paint.blendMode == canvas::BlendMode::SrcOver &&
                       paint.style == canvas::PaintStyle::Stroke && !paint.maskFilter && !paint.colorFilter &&
                       !paint.imageFilter;
    colours_ = takes ? std::make_unique<SweepTable>(*paint.shader) : nullptr;
    coverage_ = paint;
    coverage_.shader.reset();
    coverage_.color = 0xFFFFFFFFu;
}

qsizetype SweptRing::bytes() const {
    qsizetype total = 0;
    for (const auto& p : places_) {
        total += p->frame.image.sizeInBytes() + qsizetype(p->pixels.capacity() * sizeof(Place::Pixel));
    }
    return total;
}

bool SweptRing::draw(canvas::Canvas& canvas, QPointF centre, double turn) {
    if (!colours_) {
        return false;
    }
    const double half = radius_ + coverage_.strokeWidth / 2 + 2;
    const std::optional<DevicePlace> at = placeWithin(canvas, centre, half);
    if (!at) {
        return false;
    }
    Place* place = keptPlace(places_, *at, centre, 2);
    if (place == nullptr) {
        auto made = std::make_unique<Place>();
        place = made.get();
        place->at = *at;
        const QRect rect = at->around(half);
        // Every pixel the ring can cover at any turn: the ring unturned, a pixel and a half wider.
        const QImage reach = bake(*at, rect, [&](canvas::Canvas& c) {
            canvas::Paint wide = coverage_;
            wide.strokeWidth += 3 / at->scale;
            c.drawCircle(centre, radius_, wide);
        });
        place->used = usedBounds(reach);
        for (int y = 0; y < reach.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(reach.constScanLine(y));
            for (int x = 0; x < reach.width(); ++x) {
                if (qAlpha(row[x]) != 0) {
                    const QPointF d = QPointF(rect.left() + x + 0.5, rect.top() + y + 0.5) - at->fraction;
                    place->pixels.push_back(
                        {y * reach.width() + x, float(std::atan2(d.y(), d.x()) / (2 * M_PI))});
                }
            }
        }
        place->frame.reset(rect);
        places_.push_back(std::move(made));
    }
    FramePixels& frame = place->frame;
    {
        PlaceCanvas k(place->at, frame.image, frame.rect);
        canvas::Canvas& c = k.canvas();
        c.translate(centre.x(), centre.y());
        c.rotate(turn);
        c.drawCircle(QPointF(0, 0), radius_, coverage_);
    }
    // Taken after the canvas has gone: it may have shared the image while it drew.
    auto* bits = reinterpret_cast<QRgb*>(frame.image.bits());
    const double turned = turn / (2 * M_PI);
    for (const Place::Pixel& px : place->pixels) {
        const uint coverage = qAlpha(bits[px.index]);
        bits[px.index] =
            coverage == 0 ? 0 : canvas::byteMul(colours_->at(px.turns - turned).toRgb(), coverage);
    }
    drawOnPixels(canvas, place->at, frame.image, frame.rect.topLeft(), place->used, blit_);
    for (const Place::Pixel& px : place->pixels) {
        bits[px.index] = 0;
    }
    return true;
}

void FramePixels::reset(const QRect& deviceRect) {
    rect = deviceRect;
    image = QImage(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    dirty = QRect();
}

void FramePixels::clear() {
    const QRect d = dirty.intersected(rect);
    if (!d.isEmpty()) {
        for (int y = d.top(); y <= d.bottom(); ++y) {
            std::memset(row(y) + d.left(), 0, size_t(d.width()) * sizeof(QRgb));
        }
    }
    dirty = QRect();
}

std::array<QPointF, 4> glowCorners(const DevicePlace& place, QPointF centre, double radius, double angle,
                                   double stretch) {
    const std::array<float, 8> q = GlowBatch::quad(centre, radius, angle, stretch);
    const std::array<QPointF, 4> local{QPointF(q[0], q[1]), QPointF(q[2], q[3]), QPointF(q[4], q[5]),
                                       QPointF(q[6], q[7])};
    std::array<QPointF, 4> out;
    for (size_t i = 0; i < 4; ++i) {
        const QPointF d = place.device(local[i]);
        out[i] = QPointF(snapped(d.x()), snapped(d.y()));
    }
    return out;
}

namespace {

// Each pixel x of the run xa..xb whose bilinear quad lies within a sprite of sw × sh texels, with the
// quad's top-left texel and weights: the sample point starts at (fx, fy) (texels, less half a texel)
// and moves by (dx, dy) a pixel.
template <class Sample>
void eachQuad(int xa, int xb, double fx, double fy, double dx, double dy, int sw, int sh, Sample&& sample) {
    for (int x = xa; x <= xb; ++x, fx += dx, fy += dy) {
        if (!(fx >= 0) || !(fy >= 0)) {
            continue;
        }
        // Truncation floors here: the points are not negative.
        const int tx = int(fx);
        const int ty = int(fy);
        if (tx + 1 >= sw || ty + 1 >= sh) {
            continue;
        }
        sample(x, tx, ty, float(fx - tx), float(fy - ty));
    }
}

}  // namespace

void addGlow(FramePixels& layer, const QImage& sprite, const std::array<QPointF, 4>& c, const Premul& tint) {
    const int sw = sprite.width();
    const int sh = sprite.height();
    const QPointF e1 = (c[1] - c[0]) / 128.0;
    const QPointF e2 = (c[3] - c[0]) / 128.0;
    const double det = e1.x() * e2.y() - e1.y() * e2.x();
    if (!(std::abs(det) > 1e-12) || sw < 2 || sh < 2) {
        return;
    }
    // Texel coordinates of a device point p: u = iux (p.x - c0.x) + iuy (p.y - c0.y), likewise v.
    const double iux = e2.y() / det, iuy = -e2.x() / det;
    const double ivx = -e1.y() / det, ivy = e1.x() / det;
    double x0 = c[0].x(), x1 = x0, y0 = c[0].y(), y1 = y0;
    for (const QPointF& p : c) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    const int left = std::max(layer.rect.left(), int(std::floor(x0)));
    const int right = std::min(layer.rect.right(), int(std::ceil(x1)));
    const int top = std::max(layer.rect.top(), int(std::floor(y0)));
    const int bottom = std::min(layer.rect.bottom(), int(std::ceil(y1)));
    if (left > right || top > bottom) {
        return;
    }
    const uchar* bits = sprite.constBits();
    const qsizetype stride = sprite.bytesPerLine();
    const Lanes tintLanes = lanesOf(tint);
    const Lanes one{1, 1, 1, 1};
    const float* alphas = whiteAlphas(sprite);
    const bool wide = testing::wideGlowRows() && hasAvx2();
    // Once: a row pointer through `bits()` asks the image to detach every time.
    uchar* const bits0 = layer.image.bits();
    const qsizetype stride0 = layer.image.bytesPerLine();
    // Only pixels within the sprite's inscribed circle (radius 64 texels) can be lit: the glow is clear
    // beyond 63.
    const double a = iux * iux + ivx * ivx;
    // The run's ends to within rounding of the exact roots: a pixel centre that falls either way of
    // one lies on the inscribed circle, where the sprite is clear.
    const double halfOverA = 0.5 / a;
    // Only the rows the inscribed circle crosses can hold a run: its centre (the sprite's middle) and
    // its reach up and down, mapped. A row beyond them has none (the test below finds none either); one
    // more row either side is tried for rounding.
    const double middleY = c[0].y() + 64 * (e1.y() + e2.y());
    const double reachY = 64 * std::hypot(e1.y(), e2.y());
    const int firstRow = std::max(top, int(std::floor(middleY - reachY - 0.5)) - 1);
    const int lastRow = std::min(bottom, int(std::ceil(middleY + reachY - 0.5)) + 1);
    // Each row's run and its first sample point, found for a band of rows before any of them is laid:
    // the rows do not depend on one another, so their square roots overlap instead of each waiting on
    // the row before it to be laid.
    constexpr int kBand = 64;
    std::array<GlowSpan, kBand> spans;
    LitRows lit{right + 1, left - 1, bottom + 1, top - 1};
    const GlowRows rows{c[0].x(), c[0].y(), iux, iuy, ivx, ivy, a, halfOverA, left, right};
    for (int band = firstRow; band <= lastRow; band += kBand) {
        int count = 0;
        if (wide) {
            count = glowSpansWide(band, std::min(lastRow, band + kBand - 1), rows, spans.data());
        }
        for (int y = band; !wide && y <= std::min(lastRow, band + kBand - 1); ++y) {
            const double dy = y + 0.5 - c[0].y();
            const double u0 = iuy * dy - iux * c[0].x();
            const double v0 = ivy * dy - ivx * c[0].x();
            const double cu = u0 - 64;
            const double cv = v0 - 64;
            const double b = 2 * (cu * iux + cv * ivx);
            const double cc = cu * cu + cv * cv - 64.0 * 64.0;
            const double disc = b * b - 4 * a * cc;
            if (!(disc > 0)) {
                continue;
            }
            const double root = std::sqrt(disc);
            const double from = (-b - root) * halfOverA;
            const double to = (-b + root) * halfOverA;
            const int xa = std::max(left, int(std::ceil(from - 0.5)));
            const int xb = std::min(right, int(std::floor(to - 0.5)));
            if (xa > xb) {
                continue;
            }
            spans[size_t(count++)] = {y, xa, xb, iux * (xa + 0.5) + u0 - 0.5, ivx * (xa + 0.5) + v0 - 0.5};
        }
        if (alphas != nullptr && wide) {
            // Every channel is the alpha: the same sums on one number, the pixels added eight at once.
            addSampledSpansWide(bits0, stride0, layer.rect.top(), layer.rect.left(), layer.rect.right(),
                                spans.data(), count, iux, ivx, alphas, sw, sh, tintLanes, lit);
            continue;
        }
        for (int k = 0; k < count; ++k) {
            const GlowSpan& span = spans[size_t(k)];
            const int y = span.y, xa = span.xa, xb = span.xb;
            QRgb* row = reinterpret_cast<QRgb*>(bits0 + stride0 * (y - layer.rect.top())) - layer.rect.left();
            bool any = false;
            double fx = span.fx;
            double fy = span.fy;
            if (alphas != nullptr) {
                // Every channel is the alpha: the same sums on one number, the pixels added four at once.
                any = addSampledRow(row + xa, xb - xa + 1, layer.rect.right() - xa + 1, fx, fy, iux, ivx,
                                    alphas, sw, sh, tintLanes);
            } else {
                eachQuad(xa, xb, fx, fy, iux, ivx, sw, sh, [&](int x, int tx, int ty, float wx, float wy) {
                    const auto* r0 = reinterpret_cast<const QRgb*>(bits + stride * ty) + tx;
                    const auto* r1 = reinterpret_cast<const QRgb*>(bits + stride * (ty + 1)) + tx;
                    if (((r0[0] | r0[1] | r1[0] | r1[1]) >> 24) == 0) {
                        return;
                    }
                    const Lanes q00 = lanesOfPixel(r0[0]);
                    const Lanes q10 = lanesOfPixel(r0[1]);
                    const Lanes q01 = lanesOfPixel(r1[0]);
                    const Lanes q11 = lanesOfPixel(r1[1]);
                    const Lanes upper = q00 + (q10 - q00) * wx;
                    const Lanes lower = q01 + (q11 - q01) * wx;
                    Lanes s = upper + (lower - upper) * wy;
                    if (s[0] == 0 && s[1] == 0 && s[2] == 0 && s[3] == 0) {
                        return;
                    }
                    s = s * tintLanes;
                    const Lanes sum = s + lanesOfPixel(row[x]);
                    row[x] = pixelOfLanes(one < sum ? one : sum);
                    any = true;
                });
            }
            if (any) {
                lit.add(span);
            }
        }
    }
    if (lit.left <= lit.right) {
        layer.dirty |= QRect(QPoint(lit.left, lit.top), QPoint(lit.right, lit.bottom));
    }
}

namespace testing {

bool& wideGlowRows() {
    static bool wide = cpuHasAvx2();
    return wide;
}

}  // namespace testing

}  // namespace zt::cosmetics::ringpx
