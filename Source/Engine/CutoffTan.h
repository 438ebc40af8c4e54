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
// The same for one register of arguments, written once for every register width: Ops gives the width's set,
// greaterThan and select (mask ? a : b); the register's own operators do the arithmetic. A file built for a wider
// instruction set instantiates it with Ops of its own in an unnamed namespace, so no copy is shared.
template <typename Ops, typename Floats>
inline __attribute__ ((always_inline)) Floats tanForm (Floats x) noexcept
{
    const auto c = [] (float value) { return Ops::set (value); };
    const auto high = Ops::greaterThan (x, c (quarterPi));
    const Floats r = Ops::select (high, (c (halfPi1) - x) + c (halfPi2), x);
    const Floats z = r * r;
    Floats p = c (t5) * z + c (t4);
    p = p * z + c (t3);
    p = p * z + c (t2);
    p = p * z + c (t1);
    p = p * z + c (t0);
    const Floats t = (p * z) * r + r;
    return Ops::select (high, c (1.0f) / t, t);
}

struct Sse2Ops
{
    static __m128 set (float v) { return _mm_set1_ps (v); }
    static __m128 greaterThan (__m128 a, __m128 b) { return _mm_cmpgt_ps (a, b); }
    static __m128 select (__m128 mask, __m128 a, __m128 b) { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }
};

inline __attribute__ ((always_inline)) __m128 tan (__m128 x) noexcept
{
    return tanForm<Sse2Ops> (x);
}
#endif
} // namespace cutoff_tan
