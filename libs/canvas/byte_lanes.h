#pragma once
// `canvas::byteMul` and `canvas::interpolate255` for loops that lay pixels by hand four at a time
// (SSE2) or eight (their AVX2 twins, taken where the processor has them), with the engine's rounding,
// so those loops land on the bytes the one-pixel loops lay. The AVX2 forms carry that target, so the
// AVX2 loops inline them; the SSE2 forms are the baseline's, which either kind of loop inlines.

#include <immintrin.h>

namespace zt {

// Every 16-bit lane of `x` (a channel widened from its byte, 0..255) times the lane of `a` (0..255):
// (t + (t >> 8) + 0x80) >> 8 for t = x × a, which stays within 16 bits.
inline __m128i byteMulLanes(__m128i x, __m128i a) {
    const __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

__attribute__((target("avx2"))) inline __m256i byteMulLanes(__m256i x, __m256i a) {
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)), 8);
}

// Every 16-bit lane of x × a + y × b (a + b ≤ 255), rounded as `canvas::interpolate255` rounds it.
inline __m128i interpolate255Lanes(__m128i x, __m128i a, __m128i y, __m128i b) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_mullo_epi16(y, b));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

__attribute__((target("avx2"))) inline __m256i interpolate255Lanes(__m256i x, __m256i a, __m256i y, __m256i b) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, a), _mm256_mullo_epi16(y, b));
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)), 8);
}

// Every channel of packed pixels (one a 32-bit lane) times its pixel's weight, given as a | a << 16
// (a 0..255) in the pixel's lane: the even and the odd channels each take one 16-bit multiply, as the
// scalar `byteMul` takes them two at a time.
inline __m128i byteMulPixels(__m128i pixels, __m128i weights) {
    const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
    const __m128i half = _mm_set1_epi16(0x80);
    __m128i even = _mm_mullo_epi16(_mm_and_si128(pixels, lowBytes), weights);
    even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(even, _mm_srli_epi16(even, 8)), half), 8);
    __m128i odd = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(pixels, 8), lowBytes), weights);
    odd = _mm_andnot_si128(lowBytes, _mm_add_epi16(_mm_add_epi16(odd, _mm_srli_epi16(odd, 8)), half));
    return _mm_or_si128(even, odd);
}

__attribute__((target("avx2"))) inline __m256i byteMulPixels(__m256i pixels, __m256i weights) {
    const __m256i half = _mm256_set1_epi16(0x80);
    __m256i even = _mm256_mullo_epi16(_mm256_and_si256(pixels, _mm256_set1_epi32(0x00FF00FF)), weights);
    __m256i odd = _mm256_mullo_epi16(_mm256_srli_epi16(pixels, 8), weights);
    even = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(even, _mm256_srli_epi16(even, 8)), half), 8);
    odd = _mm256_and_si256(_mm256_add_epi16(_mm256_add_epi16(odd, _mm256_srli_epi16(odd, 8)), half),
                           _mm256_set1_epi32(int(0xFF00FF00u)));
    return _mm256_or_si256(even, odd);
}

// Packed premultiplied `s` laid source-over on `d`, pixel by pixel as `canvas::sourceOver` lays one.
inline __m128i sourceOverPixels(__m128i s, __m128i d) {
    const __m128i inverse = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
    return _mm_add_epi32(s, byteMulPixels(d, _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16))));
}

__attribute__((target("avx2"))) inline __m256i sourceOverPixels(__m256i s, __m256i d) {
    const __m256i inverse = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(s, 24));
    return _mm256_add_epi32(s, byteMulPixels(d, _mm256_or_si256(inverse, _mm256_slli_epi32(inverse, 16))));
}

}  // namespace zt
