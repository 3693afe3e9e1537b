#pragma once
// Four pixels of a row at a time, for the chart's direct painters: four floats (one per column)
// and the OVER blend of an opaque or translucent colour into four ARGB32 pixels, each by its own
// coverage, rounded exactly as the one-pixel blend. SSE2 where the processor has it, plain loops
// elsewhere.
#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zt::lanes {

// x * a / 255 rounded to nearest, for x and a up to 255 (two 8-bit channels at a time in `pair`).
inline uint32_t timesPair(uint32_t pair, uint32_t a) {
    const uint32_t t = pair * a + 0x800080;
    return ((t + ((t >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
}

// `solid` (premultiplied, alpha `alpha`) OVER `pixel` at `coverage` (0-255).
inline void blendPixel(uint32_t* pixel, uint32_t solid, uint32_t alpha, uint32_t coverage) {
    if (coverage == 255 && alpha == 255) {
        *pixel = solid;
        return;
    }
    const uint32_t dst = *pixel, keep = 255 - (timesPair(alpha, coverage) & 0xff);
    const uint32_t rb = timesPair(solid & 0xff00ff, coverage) + timesPair(dst & 0xff00ff, keep);
    const uint32_t ag = timesPair((solid >> 8) & 0xff00ff, coverage) + timesPair((dst >> 8) & 0xff00ff, keep);
    *pixel = rb | ag << 8;
}

#if defined(__SSE2__)
struct F4 {
    __m128 v;
    static F4 all(float x) { return {_mm_set1_ps(x)}; }
    static F4 of(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
    friend F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
    friend F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend F4 min(F4 a, F4 b) { return {_mm_min_ps(a.v, b.v)}; }
    friend F4 max(F4 a, F4 b) { return {_mm_max_ps(a.v, b.v)}; }
    friend F4 sqrt(F4 a) { return {_mm_sqrt_ps(a.v)}; }
    friend F4 abs(F4 a) { return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)))}; }
};

// `solid` OVER the first `n` (1-4) of `pixels`, pixel i at coverage clamp(cover[i], 0, 1).
inline void blend4(uint32_t* pixels, int n, F4 cover, uint32_t solid, uint32_t alpha) {
    const __m128 scaled = _mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_set1_ps(1), _mm_max_ps(_mm_setzero_ps(), cover.v)),
                                                _mm_set1_ps(255)),
                                     _mm_set1_ps(0.5f));
    const __m128i c = _mm_cvttps_epi32(scaled), zero = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(c, zero)) == 0xffff) return;
    alignas(16) uint32_t spare[4];
    uint32_t* at = pixels;
    if (n < 4) {
        std::copy_n(pixels, n, spare);
        at = spare;
    }
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i c16 = _mm_packs_epi32(c, c), c2 = _mm_unpacklo_epi16(c16, c16);
    const __m128i coverLo = _mm_unpacklo_epi32(c2, c2), coverHi = _mm_unpackhi_epi32(c2, c2);
    const __m128i half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(255);
    auto times = [&](__m128i x, __m128i a) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(solid)), zero);
    const __m128i a = _mm_set1_epi16(static_cast<short>(alpha));
    const __m128i keepLo = _mm_sub_epi16(full, times(a, coverLo)), keepHi = _mm_sub_epi16(full, times(a, coverHi));
    const __m128i lo = _mm_add_epi16(times(source, coverLo), times(_mm_unpacklo_epi8(dst, zero), keepLo));
    const __m128i hi = _mm_add_epi16(times(source, coverHi), times(_mm_unpackhi_epi8(dst, zero), keepHi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(lo, hi));
    if (n < 4) std::copy_n(spare, n, pixels);
}
#else
struct F4 {
    float v[4];
    static F4 all(float x) { return {{x, x, x, x}}; }
    static F4 of(float a, float b, float c, float d) { return {{a, b, c, d}}; }
    template <typename Op>
    friend F4 each(F4 a, F4 b, Op op) {
        return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
    }
    friend F4 operator+(F4 a, F4 b) { return each(a, b, [](float x, float y) { return x + y; }); }
    friend F4 operator-(F4 a, F4 b) { return each(a, b, [](float x, float y) { return x - y; }); }
    friend F4 operator*(F4 a, F4 b) { return each(a, b, [](float x, float y) { return x * y; }); }
    friend F4 min(F4 a, F4 b) { return each(a, b, [](float x, float y) { return y < x ? y : x; }); }
    friend F4 max(F4 a, F4 b) { return each(a, b, [](float x, float y) { return x < y ? y : x; }); }
    friend F4 sqrt(F4 a) { return each(a, a, [](float x, float) { return std::sqrt(x); }); }
    friend F4 abs(F4 a) { return each(a, a, [](float x, float) { return std::fabs(x); }); }
};

inline void blend4(uint32_t* pixels, int n, F4 cover, uint32_t solid, uint32_t alpha) {
    for (int i = 0; i < n; ++i) {
        const uint32_t c = static_cast<uint32_t>(std::clamp(cover.v[i], 0.0f, 1.0f) * 255 + 0.5f);
        if (c) blendPixel(pixels + i, solid, alpha, c);
    }
}
#endif

}  // namespace zt::lanes
