#pragma once

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

// tanh for the ladder filter, which runs five of them in series per sample on every voice channel.
// A rational minimax fit x P(x^2) / Q(x^2) evaluated in float: within 6 ulp of tanh everywhere
// (std::tanh itself is within 2) and never outside -1..1. At 9 it already gives exactly 1, so the
// input is clamped there. The scalar and the four-lane form do the same float operations in
// the same order, so a filter gives bit for bit the same output whichever form steps it.
namespace ladder_tanh
{
constexpr float inputLimit = 9.0f;

// Fitted in double on 0..9.02, then nudged to the neighbouring floats that lower the worst error of
// the float evaluation.
constexpr float p1 = 1.337971687e-01f, p2 = 3.494034987e-03f, p3 = 2.058348036e-05f, p4 = 1.331906585e-08f;
constexpr float q1 = 4.671303332e-01f, q2 = 2.587107196e-02f, q3 = 3.283093392e-04f, q4 = 7.762016025e-07f;

// tanh for an input already within -1..1 (give or take a float's rounding): the clamps of `tanh` cannot move
// such an input or its result, so leaving them out gives the same value sooner. The ladder's stages and every
// result of `tanh` are such inputs.
inline float tanhOfBounded (float x) noexcept
{
    // Short halves instead of one long chain: the ladder waits on every result. x P is taken as
    // x (1 + z p1) + x z2 (...), so the products of x do not wait on the polynomial.
    const float z = x * x;
    const float z2 = z * z;
    const float xp = x * (1.0f + z * p1) + (x * z2) * ((p2 + z * p3) + z2 * p4);
    const float q = (1.0f + z * q1) + z2 * ((q2 + z * q3) + z2 * q4);
    return xp / q;
}

// The clamps are written as the vector max and min compare, so a NaN comes out the same in both forms.
inline float tanh (float x) noexcept
{
    x = x > -inputLimit ? x : -inputLimit;
    x = x < inputLimit ? x : inputLimit;

    // Rounding can take the quotient a float or two past 1.
    const float t = tanhOfBounded (x);
    return t < 1.0f ? (t > -1.0f ? t : -1.0f) : 1.0f;
}

#if defined(__SSE2__)
inline __attribute__ ((always_inline)) __m128 tanhOfBounded (__m128 x) noexcept
{
    const auto c = [] (float value) { return _mm_set1_ps (value); };
    const __m128 z = _mm_mul_ps (x, x);
    const __m128 z2 = _mm_mul_ps (z, z);
    const auto line = [&z] (float a, float b) { return _mm_add_ps (_mm_set1_ps (a), _mm_mul_ps (z, _mm_set1_ps (b))); };
    const __m128 xp = _mm_add_ps (_mm_mul_ps (x, line (1.0f, p1)),
                                  _mm_mul_ps (_mm_mul_ps (x, z2), _mm_add_ps (line (p2, p3), _mm_mul_ps (z2, c (p4)))));
    const __m128 q = _mm_add_ps (line (1.0f, q1), _mm_mul_ps (z2, _mm_add_ps (line (q2, q3), _mm_mul_ps (z2, c (q4)))));
    return _mm_div_ps (xp, q);
}

inline __attribute__ ((always_inline)) __m128 tanh (__m128 x) noexcept
{
    const auto c = [] (float value) { return _mm_set1_ps (value); };
    x = _mm_min_ps (_mm_max_ps (x, c (-inputLimit)), c (inputLimit));
    return _mm_max_ps (_mm_min_ps (tanhOfBounded (x), c (1.0f)), c (-1.0f));
}
#endif
} // namespace ladder_tanh
