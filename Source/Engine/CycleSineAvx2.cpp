// The AVX2 form of cycle_sine::sinesOfPhasesInPlace. Compiled for AVX2 alone and called only where the processor
// runs it, so it includes nothing beyond the intrinsics and the sine's form (CycleSineForm.h), which both forms
// instantiate: every operation is lane for lane the SSE2 form's, without fused multiply-adds.
#include "CycleSine.h"

#if defined(__AVX2__)
 #include <immintrin.h>

 #include "CycleSineForm.h"

namespace
{
using namespace cycle_sine;

struct Avx2
{
    static __m256 set (float v) { return _mm256_set1_ps (v); }
    static __m256i nearest (__m256 x) { return _mm256_cvtps_epi32 (x); }
    static __m256 toFloats (__m256i k) { return _mm256_cvtepi32_ps (k); }

    static __m256 quadrantValue (__m256i k, __m256 sine, __m256 cosine)
    {
        const __m256i one = _mm256_set1_epi32 (1);
        const __m256 useCos = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (k, one), one));
        const __m256 sign = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_and_si256 (k, _mm256_set1_epi32 (2)), 30));
        return _mm256_xor_ps (_mm256_blendv_ps (sine, cosine, useCos), sign);
    }
};

void sinesOfPhasesAvx2 (float* values, int count) noexcept
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps (values + i, sineOfPhasesForm<Avx2> (_mm256_loadu_ps (values + i)));
    if (i < count)
        sinesOfPhasesInPlace (values + i, count - i);
}

constexpr Kernel kernel = sinesOfPhasesAvx2;
} // namespace

const Kernel* avx2SineKernel()
{
    return &kernel;
}
#else
const cycle_sine::Kernel* avx2SineKernel()
{
    return nullptr;
}
#endif
