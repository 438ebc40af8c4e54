#pragma once

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

// tan for the filters' cutoff coefficient, tan (fc pi / sr) with fc at most 0.49 sr: an argument from 0 to below
// pi / 2. A swept cutoff asks for one per sample on every voice. Within two and a half float steps of the exact
// tangent (the library's is within one). The scalar and the four-lane form do the same float operations in the same
// order, so a filter derives the same coefficients whichever form works them out.
namespace cutoff_tan
{
constexpr float quarterPi = 0.78539819f;
// pi / 2 in two parts: the first minus an argument above pi / 4 is exact, so pi / 2 - x is rounded once.
constexpr float halfPi1 = 1.5703125f, halfPi2 = 4.8382679e-4f;
// Minimax polynomial for (tan r - r) / r^3 in r^2 on 0..pi/4.
constexpr float t0 = 3.33331568548e-1f, t1 = 1.33387994085e-1f, t2 = 5.34112807005e-2f, t3 = 2.44301354525e-2f,
                t4 = 3.11992232697e-3f, t5 = 9.38540185543e-3f;

// Above pi / 4, tan x = 1 / tan (pi / 2 - x).
inline float tan (float x) noexcept
{
    const bool high = x > quarterPi;
    const float r = high ? (halfPi1 - x) + halfPi2 : x;
    const float z = r * r;
    const float p = ((((t5 * z + t4) * z + t3) * z + t2) * z + t1) * z + t0;
    const float t = (p * z) * r + r;
    return high ? 1.0f / t : t;
}

#if defined(__SSE2__)
inline __attribute__ ((always_inline)) __m128 tan (__m128 x) noexcept
{
    const auto c = [] (float value) { return _mm_set1_ps (value); };
    const __m128 high = _mm_cmpgt_ps (x, c (quarterPi));
    const __m128 reflected = _mm_add_ps (_mm_sub_ps (c (halfPi1), x), c (halfPi2));
    const __m128 r = _mm_or_ps (_mm_and_ps (high, reflected), _mm_andnot_ps (high, x));
    const __m128 z = _mm_mul_ps (r, r);
    __m128 p = _mm_add_ps (_mm_mul_ps (c (t5), z), c (t4));
    p = _mm_add_ps (_mm_mul_ps (p, z), c (t3));
    p = _mm_add_ps (_mm_mul_ps (p, z), c (t2));
    p = _mm_add_ps (_mm_mul_ps (p, z), c (t1));
    p = _mm_add_ps (_mm_mul_ps (p, z), c (t0));
    const __m128 t = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, z), r), r);
    return _mm_or_ps (_mm_and_ps (high, _mm_div_ps (c (1.0f), t)), _mm_andnot_ps (high, t));
}
#endif
} // namespace cutoff_tan
