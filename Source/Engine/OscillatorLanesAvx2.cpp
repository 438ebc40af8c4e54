// The AVX2 lane kernels. This file alone is compiled for AVX2 and is only called once the processor has been
// found to run it, so it includes nothing beyond the intrinsics: a library template instantiated here could be
// shared with code that runs anywhere. Arithmetic is lane for lane that of the SSE2 kernels (no fused
// multiply-adds), so both give the same results.
#include "OscillatorLanes.h"

#if defined(__AVX2__)
 #include <immintrin.h>

 #include <cstdint>

namespace
{
constexpr int frameSize = 2048;
constexpr int numFrames = 256;

// frame[i] + (frame[i + 1] - frame[i]) * fraction for each lane's index i, in one of two ways: with gathers, or
// with a 64-bit load per pair. Which is quicker depends on the processor (some run gathers slowly), so both sets
// are built and the engine times them.
enum class Reads
{
    gathered,
    loaded
};

inline __m128 pairAt (const float* frame, uint32_t i)
{
    return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (frame + i)));
}

// Two pairs in one register: the first pair in the low half, the second in the high half.
inline __m128 twoPairs (const float* frame, uint64_t indices)
{
    const auto first = static_cast<uint32_t> (indices);
    const auto second = static_cast<uint32_t> (indices >> 32);
    return _mm_loadh_pi (pairAt (frame, first), reinterpret_cast<const __m64*> (frame + second));
}

template <Reads reads>
inline __m256 readPairs (const float* frame, __m256i indices, __m256 fractions)
{
    __m256 first, second;
    if constexpr (reads == Reads::gathered)
    {
        first = _mm256_i32gather_ps (frame, indices, 4);
        second = _mm256_i32gather_ps (frame + 1, indices, 4);
    }
    else
    {
        const __m128i low = _mm256_castsi256_si128 (indices);
        const __m128i high = _mm256_extracti128_si256 (indices, 1);
        const __m128 p01 = twoPairs (frame, static_cast<uint64_t> (_mm_cvtsi128_si64 (low)));
        const __m128 p23 = twoPairs (frame, static_cast<uint64_t> (_mm_extract_epi64 (low, 1)));
        const __m128 p45 = twoPairs (frame, static_cast<uint64_t> (_mm_cvtsi128_si64 (high)));
        const __m128 p67 = twoPairs (frame, static_cast<uint64_t> (_mm_extract_epi64 (high, 1)));
        const __m256 p0145 = _mm256_set_m128 (p45, p01);
        const __m256 p2367 = _mm256_set_m128 (p67, p23);
        first = _mm256_shuffle_ps (p0145, p2367, _MM_SHUFFLE (2, 0, 2, 0));
        second = _mm256_shuffle_ps (p0145, p2367, _MM_SHUFFLE (3, 1, 3, 1));
    }
    return _mm256_add_ps (first, _mm256_mul_ps (_mm256_sub_ps (second, first), fractions));
}

// The kernels carry their phases in samples (phase x frameSize): scaling by a power of two is exact, so every
// addition, comparison and wrap rounds exactly as it does on the phase itself, and the index needs no multiply.
inline __m256i sampleIndices (__m256 samplePhases, __m256& fractions)
{
    const __m256i whole = _mm256_cvttps_epi32 (samplePhases);
    fractions = _mm256_sub_ps (samplePhases, _mm256_cvtepi32_ps (whole));
    return _mm256_and_si256 (whole, _mm256_set1_epi32 (frameSize - 1));
}

inline __m256 advance (__m256 samplePhases, __m256 increments)
{
    const __m256 cycle = _mm256_set1_ps (static_cast<float> (frameSize));
    const __m256 p = _mm256_add_ps (samplePhases, increments);
    const __m256 wrapped = _mm256_cmp_ps (p, cycle, _CMP_GE_OQ);
    if (_mm256_movemask_ps (wrapped) == 0)
        return p;
    return _mm256_sub_ps (p, _mm256_and_ps (wrapped, cycle));
}

inline __m128 advance (__m128 samplePhases, __m128 increments)
{
    const __m128 cycle = _mm_set1_ps (static_cast<float> (frameSize));
    const __m128 p = _mm_add_ps (samplePhases, increments);
    const __m128 wrapped = _mm_cmpge_ps (p, cycle);
    if (_mm_movemask_ps (wrapped) == 0)
        return p;
    return _mm_sub_ps (p, _mm_and_ps (wrapped, cycle));
}

inline __m256 inSamples (const float* values)
{
    return _mm256_mul_ps (_mm256_loadu_ps (values), _mm256_set1_ps (static_cast<float> (frameSize)));
}

inline __m128 inSamples4 (const float* values)
{
    return _mm_mul_ps (_mm_loadu_ps (values), _mm_set1_ps (static_cast<float> (frameSize)));
}

inline void storePhases (float* phases, __m256 samplePhases)
{
    _mm256_storeu_ps (phases, _mm256_mul_ps (samplePhases, _mm256_set1_ps (1.0f / static_cast<float> (frameSize))));
}

inline void storePhases (float* phases, __m128 samplePhases)
{
    _mm_storeu_ps (phases, _mm_mul_ps (samplePhases, _mm_set1_ps (1.0f / static_cast<float> (frameSize))));
}

template <Reads reads>
void renderSharedFrameEight (const float* frame, float* phases, const float* increments, float* out, int numSamples)
{
    const __m256 step = inSamples (increments);
    __m256 p = inSamples (phases);
    for (int j = 0; j < numSamples; ++j)
    {
        __m256 acc = _mm256_setzero_ps();
        for (int sub = 0; sub < 4; ++sub)
        {
            __m256 fs;
            const __m256i s0 = sampleIndices (p, fs);
            acc = _mm256_add_ps (acc, readPairs<reads> (frame, s0, fs));
            p = advance (p, step);
        }
        _mm256_storeu_ps (out + 8 * j, acc);
    }
    storePhases (phases, p);
}

// Four oscillators, two sub-samples per register: the low half reads each lane's phase and the high half the phase
// one sub-sample on, so one eight-lane read serves two sub-samples.
template <Reads reads>
void renderSharedFrameFour (const float* frame, float* phases, const float* increments, float* out, int numSamples)
{
    const __m128 step = inSamples4 (increments);
    __m128 p = inSamples4 (phases);
    const auto readTwo = [frame] (__m128 first, __m128 second) {
        __m256 fs;
        const __m256i s0 = sampleIndices (_mm256_set_m128 (second, first), fs);
        return readPairs<reads> (frame, s0, fs);
    };
    for (int j = 0; j < numSamples; ++j)
    {
        const __m128 p1 = advance (p, step);
        const __m256 r01 = readTwo (p, p1);
        const __m128 p2 = advance (p1, step);
        const __m128 p3 = advance (p2, step);
        const __m256 r23 = readTwo (p2, p3);
        p = advance (p3, step);

        // The sub-samples summed in order, as the four-lane kernels add them.
        __m128 acc = _mm_add_ps (_mm_setzero_ps(), _mm256_castps256_ps128 (r01));
        acc = _mm_add_ps (acc, _mm256_extractf128_ps (r01, 1));
        acc = _mm_add_ps (acc, _mm256_castps256_ps128 (r23));
        acc = _mm_add_ps (acc, _mm256_extractf128_ps (r23, 1));
        _mm_storeu_ps (out + 4 * j, acc);
    }
    storePhases (phases, p);
}

template <Reads reads>
void renderSharedFrameAvx2 (const float* frame, float* phases, const float* increments, int lanes, float* out,
                            int numSamples)
{
    if (lanes <= 4)
        renderSharedFrameFour<reads> (frame, phases, increments, out, numSamples);
    else
        renderSharedFrameEight<reads> (frame, phases, increments, out, numSamples);
}

// Eight samples of eight lanes turned into one register per lane.
inline void transposeEight (__m256 (&rows)[8])
{
    __m256 t[8], u[8];
    for (int i = 0; i < 8; i += 2)
    {
        t[i] = _mm256_unpacklo_ps (rows[i], rows[i + 1]);
        t[i + 1] = _mm256_unpackhi_ps (rows[i], rows[i + 1]);
    }
    for (int i = 0; i < 8; i += 4)
    {
        u[i] = _mm256_shuffle_ps (t[i], t[i + 2], _MM_SHUFFLE (1, 0, 1, 0));
        u[i + 1] = _mm256_shuffle_ps (t[i], t[i + 2], _MM_SHUFFLE (3, 2, 3, 2));
        u[i + 2] = _mm256_shuffle_ps (t[i + 1], t[i + 3], _MM_SHUFFLE (1, 0, 1, 0));
        u[i + 3] = _mm256_shuffle_ps (t[i + 1], t[i + 3], _MM_SHUFFLE (3, 2, 3, 2));
    }
    for (int i = 0; i < 4; ++i)
    {
        rows[i] = _mm256_permute2f128_ps (u[i], u[i + 4], 0x20);
        rows[i + 4] = _mm256_permute2f128_ps (u[i], u[i + 4], 0x31);
    }
}

// The lanes of four oscillators weighted and summed in the SSE2 kernel's order.
inline __m256 weightedFour (const __m256* lane, const __m256* gains)
{
    return _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (lane[0], gains[0]), _mm256_mul_ps (lane[1], gains[1])),
                          _mm256_add_ps (_mm256_mul_ps (lane[2], gains[2]), _mm256_mul_ps (lane[3], gains[3])));
}

// Eight lanes, eight samples at a time: each sample takes the first four lanes' sum and then the last four's, as
// the SSE2 kernel adds them; the samples left over go to that kernel.
void addLanesAvx2 (const float* out, int lanes, const float* gainsL, const float* gainsR, float* left, float* right,
                   int numSamples)
{
    int j = 0;
    if (lanes > 4)
    {
        __m256 l[8], r[8];
        for (int k = 0; k < 8; ++k)
        {
            l[k] = _mm256_set1_ps (gainsL[k]);
            r[k] = _mm256_set1_ps (gainsR[k]);
        }
        for (; j + 8 <= numSamples; j += 8)
        {
            __m256 rows[8];
            for (int i = 0; i < 8; ++i)
                rows[i] = _mm256_loadu_ps (out + 8 * (j + i));
            transposeEight (rows);
            const __m256 sumL = _mm256_add_ps (_mm256_loadu_ps (left + j), weightedFour (rows, l));
            const __m256 sumR = _mm256_add_ps (_mm256_loadu_ps (right + j), weightedFour (rows, r));
            _mm256_storeu_ps (left + j, _mm256_add_ps (sumL, weightedFour (rows + 4, l + 4)));
            _mm256_storeu_ps (right + j, _mm256_add_ps (sumR, weightedFour (rows + 4, r + 4)));
        }
    }
    OscillatorLanes::sse2().addLanes (out + OscillatorLanes::stride (lanes) * j, lanes, gainsL, gainsR, left + j,
                                      right + j, numSamples - j);
}

inline float pairInFrame (const float* frame, int32_t s0, float fs)
{
    const float a = frame[s0];
    const float b = frame[(s0 + 1) & (frameSize - 1)];
    return a + (b - a) * fs;
}

// Frame A in the low four lanes and frame B in the high four, read lane by lane for the rare sub-sample where
// a pair wraps to the start of its frame. Kept out of line: inlined, its stack arrays made the compiler keep the
// kernel's constants in memory.
__attribute__ ((noinline, cold)) __m256 readScanWrapping (const float* table, __m256i offsets, __m256i indices,
                                                         __m256 fractions)
{
    alignas (32) int32_t offset[8], s[8];
    alignas (32) float fs[8], result[8];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (offset), offsets);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (s), indices);
    _mm256_store_ps (fs, fractions);
    for (int k = 0; k < 8; ++k)
        result[k] = pairInFrame (table + offset[k], s[k], fs[k]);
    return _mm256_load_ps (result);
}

// Four scanning oscillators. Each lane's phase runs in both halves of the register: the low half reads the frame
// below the scan position and the high half the one above, so one eight-lane read serves both frames.
template <Reads reads>
void renderScanFour (const float* table, float* phases, const float* increments, float* scanPositions,
                     const float* scanSteps, float* out, int stride, int numSamples)
{
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 lowPhases = inSamples4 (phases);
    const __m128 lowIncrements = inSamples4 (increments);
    const __m256 step = _mm256_set_m128 (lowIncrements, lowIncrements);
    const __m128 scanIncrement = _mm_loadu_ps (scanSteps);
    const __m128i frameMask = _mm_set1_epi32 (numFrames - 1);
    const __m256i lastSample = _mm256_set1_epi32 (frameSize - 1);
    __m256 p = _mm256_set_m128 (lowPhases, lowPhases);
    __m128 scan = _mm_loadu_ps (scanPositions);

    for (int j = 0; j < numSamples; ++j)
    {
        scan = _mm_add_ps (scan, scanIncrement);
        const __m128 scanWrapped = _mm_cmpge_ps (scan, one);
        if (_mm_movemask_ps (scanWrapped) != 0)
            scan = _mm_sub_ps (scan, _mm_and_ps (scanWrapped, _mm_cvtepi32_ps (_mm_cvttps_epi32 (scan))));

        const __m128 framePos = _mm_mul_ps (scan, _mm_set1_ps (255.0f));
        const __m128i wholeFrame = _mm_cvttps_epi32 (framePos);
        const __m128 ff = _mm_sub_ps (framePos, _mm_cvtepi32_ps (wholeFrame));
        const __m128i f0 = _mm_and_si128 (wholeFrame, frameMask);
        const __m128i f1 = _mm_and_si128 (_mm_add_epi32 (f0, _mm_set1_epi32 (1)), frameMask);
        const __m256i offsets = _mm256_set_m128i (_mm_slli_epi32 (f1, 11), _mm_slli_epi32 (f0, 11));

        __m128 acc = _mm_setzero_ps();
        for (int sub = 0; sub < 4; ++sub)
        {
            __m256 fs;
            const __m256i s0 = sampleIndices (p, fs);
            const bool wraps = _mm256_movemask_epi8 (_mm256_cmpeq_epi32 (s0, lastSample)) != 0;
            const __m256 both = __builtin_expect (wraps, 0) ? readScanWrapping (table, offsets, s0, fs)
                                                             : readPairs<reads> (table, _mm256_add_epi32 (offsets, s0), fs);
            const __m128 a = _mm256_castps256_ps128 (both);
            const __m128 b = _mm256_extractf128_ps (both, 1);
            acc = _mm_add_ps (acc, _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), ff)));
            p = advance (p, step);
        }
        _mm_storeu_ps (out + stride * j, acc);
    }
    storePhases (phases, _mm256_castps256_ps128 (p));
    _mm_storeu_ps (scanPositions, scan);
}

template <Reads reads>
void renderScanAvx2 (const float* table, float* phases, const float* increments, float* scanPositions,
                     const float* scanSteps, int lanes, float* out, int numSamples)
{
    if (lanes <= 4)
    {
        renderScanFour<reads> (table, phases, increments, scanPositions, scanSteps, out, 4, numSamples);
        return;
    }
    renderScanFour<reads> (table, phases, increments, scanPositions, scanSteps, out, 8, numSamples);
    renderScanFour<reads> (table, phases + 4, increments + 4, scanPositions + 4, scanSteps + 4, out + 4, 8, numSamples);
}
} // namespace

const OscillatorLanes* avx2OscillatorLanes (bool gathered)
{
    static const OscillatorLanes gathering { "AVX2 gathers", 8, renderSharedFrameAvx2<Reads::gathered>,
                                             renderScanAvx2<Reads::gathered>, addLanesAvx2 };
    static const OscillatorLanes loading { "AVX2 loads", 8, renderSharedFrameAvx2<Reads::loaded>,
                                           renderScanAvx2<Reads::loaded>, addLanesAvx2 };
    return gathered ? &gathering : &loading;
}
#else
const OscillatorLanes* avx2OscillatorLanes (bool)
{
    return nullptr;
}
#endif
