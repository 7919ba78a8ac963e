#pragma once
// The software paths' per-pixel arithmetic (`Premul` and `blend`) four channels at a time, for loops
// that blend many pixels: the vertex batches' triangles and the shapes laid by hand through
// `RasterCanvas::composePixels`. Each lane's sums are the ones the scalar `Premul` makes for its channel,
// so the results are the same to the bit.

#include <emmintrin.h>

#include <QRgb>

#include "libs/canvas/blend.h"
#include "libs/canvas/canvas_types.h"

namespace zt::canvas {

// Four channels in one register, in the order of a pixel's bytes in memory (b, g, r, a).
using Lanes = float __attribute__((vector_size(16)));

inline Lanes lanesOf(const Premul& p) {
    return Lanes{p.b, p.g, p.r, p.a};
}

// As `Premul::fromRgb`: each byte times 1/255.
inline Lanes lanesOfPixel(QRgb p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(int(p));
    const __m128i ints = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    return Lanes(_mm_cvtepi32_ps(ints)) * (1.0f / 255.0f);
}

// As `Premul::toRgb`: each channel rounded to the nearest byte (0 at or below 0, 255 at or above 1),
// colour channels never above alpha.
inline QRgb pixelOfLanes(Lanes v) {
    const __m128 clamped = _mm_min_ps(_mm_max_ps(__m128(v), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i ints =
        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    const __m128i shorts = _mm_packs_epi32(ints, ints);
    const __m128i alpha = _mm_shufflelo_epi16(shorts, 0xFF);
    const __m128i capped = _mm_min_epi16(shorts, alpha);
    return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(capped, capped)));
}

// `blend` for the modes the fast loops take, four channels at a time with the same sums per channel.
// Each of them leaves a pixel as it is under a clear source, so clear samples may be skipped.
template <BlendMode kBlend>
inline Lanes blendLanes(Lanes s, Lanes d) {
    if constexpr (kBlend == BlendMode::SrcOver) {
        return s + d * (1.0f - s[3]);
    } else if constexpr (kBlend == BlendMode::Plus) {
        const Lanes one{1, 1, 1, 1};
        const Lanes sum = s + d;
        return one < sum ? one : sum;
    } else if constexpr (kBlend == BlendMode::SrcATop) {
        Lanes out = s * d[3] + d * (1.0f - s[3]);
        out[3] = d[3];
        return out;
    } else {
        static_assert(kBlend == BlendMode::DstOut);
        return d * (1.0f - s[3]);
    }
}

// Whether all four channels are 0 (one compare, not four lane reads).
inline bool isClear(Lanes v) {
    return _mm_movemask_ps(_mm_cmpeq_ps(__m128(v), _mm_setzero_ps())) == 0xF;
}

}  // namespace zt::canvas
