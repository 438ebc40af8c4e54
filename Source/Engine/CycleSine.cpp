/*
 * Supplies the four-lane SSE2 sine kernel, a per-sample library fallback where SSE2 is absent, and
 * the choice made at run time between that kernel and the AVX2 one. Both vector forms instantiate
 * sineOfPhasesForm with their own Ops, so they give the same values.
 */
#include "CycleSine.h"

#include "CpuFeatures.h"
#include "CycleSineForm.h"

#include <cmath>

const cycle_sine::Kernel* avx2SineKernel(); // CycleSineAvx2.cpp

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace cycle_sine
{
#if defined(__SSE2__)
namespace
{
struct Sse2
{
    static __m128 set (float v) { return _mm_set1_ps (v); }
    static __m128i nearest (__m128 x) { return _mm_cvtps_epi32 (x); }
    static __m128 toFloats (__m128i k) { return _mm_cvtepi32_ps (k); }

    static __m128 quadrantValue (__m128i k, __m128 sine, __m128 cosine)
    {
        // Lanes in an odd quadrant take the cosine polynomial. Bit 1 of k shifted left by 30 lands
        // in bit 31, the float sign bit, so quadrants 2 and 3 (mod 4) are negated.
        const __m128 useCos = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (k, _mm_set1_epi32 (1)), _mm_set1_epi32 (1)));
        const __m128 value = _mm_or_ps (_mm_and_ps (useCos, cosine), _mm_andnot_ps (useCos, sine));
        return _mm_xor_ps (value, _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (k, _mm_set1_epi32 (2)), 30)));
    }
};
} // namespace

void sinesOfPhasesInPlace (float* values, int count) noexcept
{
    // Works in whole groups of four, so up to three lanes past count are read and written; this is
    // why the header asks for room.
    for (int i = 0; i < count; i += 4)
        _mm_storeu_ps (values + i, sineOfPhasesForm<Sse2> (_mm_loadu_ps (values + i)));
}
#else
void sinesOfPhasesInPlace (float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = std::sin (6.2831855f * values[i]);
}
#endif

Kernel fastest()
{
    // Chosen once, on the first call, and then returned as is. The AVX2 kernel is used only where
    // the processor runs it and its file was built for AVX2.
    static const Kernel kernel =
        cpu_features::runsAvx2() && avx2SineKernel() != nullptr ? *avx2SineKernel() : sinesOfPhasesInPlace;
    return kernel;
}
} // namespace cycle_sine
