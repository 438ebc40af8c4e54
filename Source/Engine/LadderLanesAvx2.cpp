// The AVX2 ladder kernel. Compiled for AVX2 alone and called only where the processor runs it, so it includes
// nothing beyond the intrinsics (see OscillatorLanesAvx2.cpp). Every operation is lane for lane the one of the
// SSE2 kernel in Filter.cpp and of ladder_tanh, without fused multiply-adds.
#include "LadderLanes.h"
// For their constants and forms only: calling their inline functions here could emit AVX2 copies that other files
// then share.
#include "CutoffTan.h"
#include "LadderTanh.h"

#if defined(__AVX2__)
 #include <immintrin.h>

namespace
{
// ladder_tanh::tanhOfBounded and ladder_tanh::tanh, eight lanes at a time.
inline __m256 tanhOfBounded (__m256 x) noexcept
{
    using namespace ladder_tanh;
    const auto c = [] (float value) { return _mm256_set1_ps (value); };
    const __m256 z = _mm256_mul_ps (x, x);
    const __m256 z2 = _mm256_mul_ps (z, z);
    const auto line = [&z] (float a, float b) { return _mm256_add_ps (_mm256_set1_ps (a), _mm256_mul_ps (z, _mm256_set1_ps (b))); };
    // x P is grouped as x (1 + z p1) + (x z2) ((p2 + z p3) + z2 p4), the scalar form's order. Any
    // regrouping changes the rounding and breaks the bit-for-bit match with the other forms.
    const __m256 xp = _mm256_add_ps (_mm256_mul_ps (x, line (1.0f, p1)),
                                     _mm256_mul_ps (_mm256_mul_ps (x, z2), _mm256_add_ps (line (p2, p3), _mm256_mul_ps (z2, c (p4)))));
    // Q is grouped as (1 + z q1) + z2 ((q2 + z q3) + z2 q4), again in the scalar order.
    const __m256 q = _mm256_add_ps (line (1.0f, q1), _mm256_mul_ps (z2, _mm256_add_ps (line (q2, q3), _mm256_mul_ps (z2, c (q4)))));

    return _mm256_div_ps (xp, q);
}

inline __m256 tanh (__m256 x) noexcept
{
    using namespace ladder_tanh;
    const auto c = [] (float value) { return _mm256_set1_ps (value); };
    // Max comes before min because max returns its second operand on NaN. A NaN lane therefore
    // becomes -inputLimit, as the scalar comparisons give.
    x = _mm256_min_ps (_mm256_max_ps (x, c (-inputLimit)), c (inputLimit));
    // Rounding can take the quotient a float or two past 1, so it is bounded to -1..1.
    return _mm256_max_ps (_mm256_min_ps (tanhOfBounded (x), c (1.0f)), c (-1.0f));
}

// `registers` counts eight-lane registers, so lanes 0..8 registers - 1 are stepped. Stages,
// feedback and gains stay in registers for the whole pass and are stored back only at the end.
template <int registers>
void stepLadderLanes (LadderLaneBlock& lanes, int numSamples) noexcept
{
    __m256 stage[4][registers], feedback[registers], outputGain[registers];
    for (int r = 0; r < registers; ++r)
    {
        for (int s = 0; s < 4; ++s)
            stage[s][r] = _mm256_load_ps (lanes.stage[s] + 8 * r);
        // The feedback is scaled by 0.9 once per pass, outside the sample loop.
        feedback[r] = _mm256_mul_ps (_mm256_load_ps (lanes.feedback + 8 * r), _mm256_set1_ps (0.9f));
        outputGain[r] = _mm256_load_ps (lanes.outputGain + 8 * r);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        __m256 u[registers], g[registers], h[registers];
        for (int r = 0; r < registers; ++r)
        {
            g[r] = _mm256_load_ps (lanes.gain[i] + 8 * r);
            // h = 1 - g, so each stage becomes h stage + g drive, a one-pole step toward its
            // drive.
            h[r] = _mm256_sub_ps (_mm256_set1_ps (1.0f), g[r]);
            const __m256 input = _mm256_mul_ps (_mm256_load_ps (lanes.input[i] + 8 * r), _mm256_set1_ps (0.9f));
            // The input less the fed-back last stage can pass 1, so it goes through the clamped
            // tanh before tanhOfBounded, which needs an input already within -1..1.
            u[r] = tanhOfBounded (tanh (_mm256_sub_ps (input, _mm256_mul_ps (feedback[r], stage[3][r]))));
        }
        // Stage-major loops keep each stage's registers independent work. Each of stages 0..2,
        // saturated, drives the next.
        for (int s = 0; s < 3; ++s)
            for (int r = 0; r < registers; ++r)
            {
                stage[s][r] = _mm256_add_ps (_mm256_mul_ps (h[r], stage[s][r]), _mm256_mul_ps (g[r], u[r]));
                u[r] = tanhOfBounded (stage[s][r]);
            }
        for (int r = 0; r < registers; ++r)
        {
            // The last stage is not saturated. Its value times the output gain overwrites this
            // sample's input row in place.
            stage[3][r] = _mm256_add_ps (_mm256_mul_ps (h[r], stage[3][r]), _mm256_mul_ps (g[r], u[r]));
            _mm256_store_ps (lanes.input[i] + 8 * r, _mm256_mul_ps (stage[3][r], outputGain[r]));
        }
    }

    for (int r = 0; r < registers; ++r)
        for (int s = 0; s < 4; ++s)
            _mm256_store_ps (lanes.stage[s] + 8 * r, stage[s][r]);
}

void stepLadderLanesAvx2 (LadderLaneBlock& block, int lanes, int numSamples)
{
    static_assert (LadderLaneBlock::width == 32);
    // This rounds the lane count up to whole registers. For example, 16 lanes gives 2; anything
    // above 24 runs all four.
    switch ((lanes + 7) / 8)
    {
        case 1: stepLadderLanes<1> (block, numSamples); break;
        case 2: stepLadderLanes<2> (block, numSamples); break;
        case 3: stepLadderLanes<3> (block, numSamples); break;
        default: stepLadderLanes<4> (block, numSamples); break;
    }
}

// Held at namespace scope so the getter below can hand out its address.
constexpr WideLadderKernel kernel = stepLadderLanesAvx2;

int shapeInputsAvx2 (const float* input, float* shaped, int numSamples, const InputShape& shape)
{
    const auto c = [] (float value) { return _mm256_set1_ps (value); };
    // Clearing the sign bit gives each lane's magnitude.
    const __m256 magnitudeMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const auto abs = [magnitudeMask] (__m256 v) { return _mm256_and_ps (v, magnitudeMask); };
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        const __m256 x = _mm256_loadu_ps (input + i);
        // The clamp is masked by an ordered self-compare, which is false only for NaN, so a NaN
        // lane's bits become zero.
        const __m256 bounded = _mm256_and_ps (_mm256_min_ps (_mm256_max_ps (x, c (-shape.limit)), c (shape.limit)),
                                              _mm256_cmp_ps (x, x, _CMP_ORD_Q));
        // Gentle curve (b + 0.022 b |b|) 0.978. For example, b = 1 gives 1.022 x 0.978 ≈ 0.9995.
        __m256 y = _mm256_mul_ps (_mm256_add_ps (bounded, _mm256_mul_ps (_mm256_mul_ps (c (0.022f), bounded), abs (bounded))),
                                  c (0.978f));
        if (shape.driven)
            y = _mm256_div_ps (_mm256_mul_ps (c (shape.driveNumerator), y),
                               _mm256_add_ps (_mm256_mul_ps (abs (y), c (shape.driveFactor)), c (shape.pi)));
        _mm256_storeu_ps (shaped + i, y);
    }
    // Only whole registers are done. For example, 21 samples returns 16, and the caller shapes the
    // last 5.
    return i;
}

constexpr WideShapeKernel shapeKernel = shapeInputsAvx2;

// These are the operations tanForm takes from its parameter. select returns a where the mask is
// set, else b.
struct Avx2Ops
{
    static __m256 set (float v) { return _mm256_set1_ps (v); }
    static __m256 greaterThan (__m256 a, __m256 b) { return _mm256_cmp_ps (a, b, _CMP_GT_OS); }
    static __m256 select (__m256 mask, __m256 a, __m256 b) { return _mm256_blendv_ps (b, a, mask); }
};

int cutoffTangentsAvx2 (const float* cutoffs, float* tangents, int numSamples, const TangentScale& scale)
{
    const auto c = [] (float value) { return _mm256_set1_ps (value); };
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        // max comes first, so a NaN cutoff lane becomes minCutoff.
        const __m256 clamped = _mm256_min_ps (_mm256_max_ps (_mm256_loadu_ps (cutoffs + i), c (scale.minCutoff)),
                                              c (scale.maxCutoff));
        // x = min (clamped, limit) pi / rate, the angle whose tangent is stored.
        const __m256 x = _mm256_div_ps (_mm256_mul_ps (_mm256_min_ps (clamped, c (scale.limit)), c (scale.pi)), c (scale.rate));
        _mm256_storeu_ps (tangents + i, cutoff_tan::tanForm<Avx2Ops> (x));
    }
    return i;
}

constexpr WideTangentKernel tangentKernel = cutoffTangentsAvx2;
} // namespace

// Each getter gives the address of its kernel pointer. The #else branch gives null where the build
// has no AVX2.
const WideLadderKernel* avx2LadderKernel()
{
    return &kernel;
}

const WideShapeKernel* avx2ShapeKernel()
{
    return &shapeKernel;
}

const WideTangentKernel* avx2TangentKernel()
{
    return &tangentKernel;
}
#else
const WideLadderKernel* avx2LadderKernel()
{
    return nullptr;
}

const WideShapeKernel* avx2ShapeKernel()
{
    return nullptr;
}

const WideTangentKernel* avx2TangentKernel()
{
    return nullptr;
}
#endif
