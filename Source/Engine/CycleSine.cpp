#include "CycleSine.h"

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace cycle_sine
{
#if defined(__SSE2__)
namespace
{
// pi / 2 in three parts: k x the first is exact for the quadrants reached here, so the reduced argument keeps
// its precision near the zero crossings.
constexpr float halfPi1 = 1.5703125f, halfPi2 = 4.837512969970703125e-4f, halfPi3 = 7.549789948768648e-8f;

// Minimax polynomials for sin and cos on -pi/4..pi/4 in float.
inline __m128 sinOfReduced (__m128 r, __m128 z)
{
    const auto c = [] (float v) { return _mm_set1_ps (v); };
    __m128 s = _mm_add_ps (_mm_mul_ps (c (-1.9515295891e-4f), z), c (8.3321608736e-3f));
    s = _mm_add_ps (_mm_mul_ps (s, z), c (-1.6666654611e-1f));
    return _mm_add_ps (_mm_mul_ps (_mm_mul_ps (s, z), r), r);
}

inline __m128 cosOfReduced (__m128 z)
{
    const auto c = [] (float v) { return _mm_set1_ps (v); };
    __m128 s = _mm_add_ps (_mm_mul_ps (c (2.443315711809948e-5f), z), c (-1.388731625493765e-3f));
    s = _mm_add_ps (_mm_mul_ps (s, z), c (4.166664568298827e-2f));
    return _mm_add_ps (_mm_sub_ps (_mm_mul_ps (_mm_mul_ps (s, z), z), _mm_mul_ps (c (0.5f), z)), c (1.0f));
}

inline __m128 sineOfPhases (__m128 phases)
{
    const __m128 x = _mm_mul_ps (phases, _mm_set1_ps (6.2831855f));
    const __m128i k = _mm_cvtps_epi32 (_mm_mul_ps (x, _mm_set1_ps (0.63661977f))); // nearest quadrant
    const __m128 kf = _mm_cvtepi32_ps (k);
    __m128 r = _mm_sub_ps (x, _mm_mul_ps (kf, _mm_set1_ps (halfPi1)));
    r = _mm_sub_ps (r, _mm_mul_ps (kf, _mm_set1_ps (halfPi2)));
    r = _mm_sub_ps (r, _mm_mul_ps (kf, _mm_set1_ps (halfPi3)));
    const __m128 z = _mm_mul_ps (r, r);

    // Quadrant 0: sin r, 1: cos r, 2: -sin r, 3: -cos r.
    const __m128 useCos = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (k, _mm_set1_epi32 (1)), _mm_set1_epi32 (1)));
    const __m128 value = _mm_or_ps (_mm_and_ps (useCos, cosOfReduced (z)), _mm_andnot_ps (useCos, sinOfReduced (r, z)));
    const __m128 sign = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (k, _mm_set1_epi32 (2)), 30));
    return _mm_xor_ps (value, sign);
}
} // namespace

void sinesOfPhasesInPlace (float* values, int count) noexcept
{
    for (int i = 0; i < count; i += 4)
        _mm_storeu_ps (values + i, sineOfPhases (_mm_loadu_ps (values + i)));
}
#else
void sinesOfPhasesInPlace (float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = std::sin (6.2831855f * values[i]);
}
#endif
} // namespace cycle_sine
