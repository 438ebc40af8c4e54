// The voice's AVX2 output stage. Compiled for AVX2 alone and called only where the processor runs it, so it
// includes nothing beyond the intrinsics and the curve's form (SoftClipForm.h), which the SSE2 form in Voice.cpp
// instantiates too: every operation is lane for lane the SSE2 form's.
#include "SoftClipForm.h"

#if defined(__AVX2__)
 #include <immintrin.h>

namespace
{
struct Avx2
{
    static __m256 set (float v) { return _mm256_set1_ps (v); }
    static __m256 magnitude (__m256 x) { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x); }
    static __m256 withSignOf (__m256 magnitude, __m256 x) { return _mm256_or_ps (magnitude, _mm256_and_ps (_mm256_set1_ps (-0.0f), x)); }
    static __m256 lessOrEqual (__m256 a, __m256 b) { return _mm256_cmp_ps (a, b, _CMP_LE_OS); }
    static __m256 select (__m256 mask, __m256 a, __m256 b) { return _mm256_blendv_ps (b, a, mask); }
};

int addSoftClippedAvx2 (const float* signal, const float* gain, float* out, int numSamples, float knee) noexcept
{
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        const __m256 x = _mm256_mul_ps (_mm256_loadu_ps (signal + i), _mm256_loadu_ps (gain + i));
        _mm256_storeu_ps (out + i, _mm256_add_ps (_mm256_loadu_ps (out + i), softClipForm<Avx2> (x, knee)));
    }
    return i;
}

constexpr WideSoftClipKernel kernel = addSoftClippedAvx2;
} // namespace

const WideSoftClipKernel* avx2SoftClipKernel()
{
    return &kernel;
}
#else
const WideSoftClipKernel* avx2SoftClipKernel()
{
    return nullptr;
}
#endif
