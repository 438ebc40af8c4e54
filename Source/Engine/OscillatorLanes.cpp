#include "OscillatorLanes.h"

#include "CpuFeatures.h"
#include "PhaseRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#if OSTREL_OSCILLATOR_LANES
 #include <emmintrin.h>
#endif

const OscillatorLanes* avx2OscillatorLanes (bool gathered); // OscillatorLanesAvx2.cpp

namespace
{
constexpr int frameSize = 2048;
constexpr int numFrames = 256;

#if OSTREL_OSCILLATOR_LANES
// Reads frame[i] and frame[i + 1] for four indices and interpolates each pair by its fraction.
inline __m128 readPairs (const float* frame, __m128i indices, __m128 fractions)
{
    const auto pairAt = [frame] (uint32_t i) {
        return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (frame + i)));
    };
 #if defined(__x86_64__) || defined(_M_X64)
    // Two indices per 64-bit move: fewer transfers out of the vector unit than four 32-bit ones.
    const auto low = static_cast<uint64_t> (_mm_cvtsi128_si64 (indices));
    const auto high = static_cast<uint64_t> (_mm_cvtsi128_si64 (_mm_unpackhi_epi64 (indices, indices)));
    const __m128 p01 = _mm_movelh_ps (pairAt (static_cast<uint32_t> (low)), pairAt (static_cast<uint32_t> (low >> 32)));
    const __m128 p23 = _mm_movelh_ps (pairAt (static_cast<uint32_t> (high)), pairAt (static_cast<uint32_t> (high >> 32)));
 #else
    alignas (16) uint32_t index[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (index), indices);
    const __m128 p01 = _mm_movelh_ps (pairAt (index[0]), pairAt (index[1]));
    const __m128 p23 = _mm_movelh_ps (pairAt (index[2]), pairAt (index[3]));
 #endif
    const __m128 first = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 second = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm_add_ps (first, _mm_mul_ps (_mm_sub_ps (second, first), fractions));
}

// Phases 0..1 (wrapped lanes below 4) to sample indices within a cycle and their fractions.
inline __m128i sampleIndices (__m128 phases, __m128& fractions)
{
    const __m128 sp = _mm_mul_ps (phases, _mm_set1_ps (static_cast<float> (frameSize)));
    const __m128i whole = _mm_cvttps_epi32 (sp);
    fractions = _mm_sub_ps (sp, _mm_cvtepi32_ps (whole));
    return _mm_and_si128 (whole, _mm_set1_epi32 (frameSize - 1));
}

inline __m128 readCycle (const float* frame, __m128 phases)
{
    __m128 fractions;
    const __m128i indices = sampleIndices (phases, fractions);
    return readPairs (frame, indices, fractions);
}

// One addition of the increment with the wrap at 1, in every lane.
inline __m128 advance (__m128 phases, __m128 increments)
{
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 p = _mm_add_ps (phases, increments);
    const __m128 wrapped = _mm_cmpge_ps (p, one);
    if (_mm_movemask_ps (wrapped) == 0) // rare and well predicted: keeps the wrap off the phase chain
        return p;
    return _mm_sub_ps (p, _mm_and_ps (wrapped, one));
}

void renderSharedFrameSse2 (const float* frame, float* phases, const float* increments, int, float* out, int numSamples)
{
    const __m128 step = _mm_loadu_ps (increments);
    __m128 p = _mm_loadu_ps (phases);

    for (int j = 0; j < numSamples; ++j)
    {
        __m128 acc = _mm_setzero_ps();
        for (int sub = 0; sub < 4; ++sub)
        {
            acc = _mm_add_ps (acc, readCycle (frame, p));
            p = advance (p, step);
        }
        _mm_storeu_ps (out + 4 * j, acc);
    }
    _mm_storeu_ps (phases, p);
}

// A frame pair's sample s0 and the one after it, wrapping within the frame: what a lone oscillator reads.
inline float pairInFrame (const float* frame, int s0, float fs)
{
    const float a = frame[s0];
    const float b = frame[(s0 + 1) & (frameSize - 1)];
    return a + (b - a) * fs;
}

// The scan kernels' read of both frames at one sub-sample, lane by lane, for the rare sub-sample where some lane
// reads the last sample of its frame (whose pair wraps to the frame's start, not into the next frame).
inline __m128 readScanWrapping (const float* table, __m128i offsetsA, __m128i offsetsB, __m128i indices,
                                __m128 fractions, __m128 frameWeights)
{
    alignas (16) int32_t a[4], b[4], s[4];
    alignas (16) float fs[4], ff[4], result[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (a), offsetsA);
    _mm_store_si128 (reinterpret_cast<__m128i*> (b), offsetsB);
    _mm_store_si128 (reinterpret_cast<__m128i*> (s), indices);
    _mm_store_ps (fs, fractions);
    _mm_store_ps (ff, frameWeights);
    for (int k = 0; k < 4; ++k)
    {
        const float va = pairInFrame (table + a[k], s[k], fs[k]);
        const float vb = pairInFrame (table + b[k], s[k], fs[k]);
        result[k] = va + (vb - va) * ff[k];
    }
    return _mm_load_ps (result);
}

// Where each lane stands in the table: the offsets of the frames below and above its scan position and the
// weight of the one above.
struct ScanFrames
{
    __m128i offsetsA, offsetsB;
    __m128 weights;

    explicit ScanFrames (__m128 scanPositions)
    {
        const __m128i frameMask = _mm_set1_epi32 (numFrames - 1);
        const __m128 framePos = _mm_mul_ps (scanPositions, _mm_set1_ps (255.0f));
        const __m128i wholeFrame = _mm_cvttps_epi32 (framePos);
        weights = _mm_sub_ps (framePos, _mm_cvtepi32_ps (wholeFrame));
        const __m128i f0 = _mm_and_si128 (wholeFrame, frameMask);
        const __m128i f1 = _mm_and_si128 (_mm_add_epi32 (f0, _mm_set1_epi32 (1)), frameMask);
        offsetsA = _mm_slli_epi32 (f0, 11);
        offsetsB = _mm_slli_epi32 (f1, 11);
    }
};

// Both frames read at each lane's phase and mixed by the lane's weight, as a scanning oscillator reads.
inline __m128 readScan (const float* table, const ScanFrames& frames, __m128 phases)
{
    __m128 fs;
    const __m128i s0 = sampleIndices (phases, fs);
    if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s0, _mm_set1_epi32 (frameSize - 1))) != 0)
        return readScanWrapping (table, frames.offsetsA, frames.offsetsB, s0, fs, frames.weights);
    const __m128 a = readPairs (table, _mm_add_epi32 (frames.offsetsA, s0), fs);
    const __m128 b = readPairs (table, _mm_add_epi32 (frames.offsetsB, s0), fs);
    return _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), frames.weights));
}

// The scan position moves and wraps by its whole part, as a lone oscillator's does.
inline __m128 advanceScan (__m128 scan, __m128 scanIncrement)
{
    scan = _mm_add_ps (scan, scanIncrement);
    const __m128 wrapped = _mm_cmpge_ps (scan, _mm_set1_ps (1.0f));
    if (_mm_movemask_ps (wrapped) == 0)
        return scan;
    return _mm_sub_ps (scan, _mm_and_ps (wrapped, _mm_cvtepi32_ps (_mm_cvttps_epi32 (scan))));
}

inline float advanceScan (float scan, float scanIncrement)
{
    scan += scanIncrement;
    return scan >= 1.0f ? scan - static_cast<float> (static_cast<int> (scan)) : scan;
}

void renderScanSse2 (const float* table, float* phases, const float* increments, float* scanPositions,
                     const float* scanSteps, int, float* out, int numSamples)
{
    const __m128 step = _mm_loadu_ps (increments);
    const __m128 scanIncrement = _mm_loadu_ps (scanSteps);
    __m128 p = _mm_loadu_ps (phases);
    __m128 scan = _mm_loadu_ps (scanPositions);

    for (int j = 0; j < numSamples; ++j)
    {
        scan = advanceScan (scan, scanIncrement);
        const ScanFrames frames (scan);
        __m128 acc = _mm_setzero_ps();
        for (int sub = 0; sub < 4; ++sub)
        {
            acc = _mm_add_ps (acc, readScan (table, frames, p));
            p = advance (p, step);
        }
        _mm_storeu_ps (out + 4 * j, acc);
    }
    _mm_storeu_ps (phases, p);
    _mm_storeu_ps (scanPositions, scan);
}

// Sum of the four lanes, in the order the single-oscillator kernel has always added them.
inline float sumOfLanes (__m128 r)
{
    const __m128 halves = _mm_add_ps (r, _mm_movehl_ps (r, r));
    return _mm_cvtss_f32 (_mm_add_ss (halves, _mm_shuffle_ps (halves, halves, 1)));
}

// Sum of the four lanes in lane order, as a lone oscillator adds its sub-samples.
inline float sumInOrder (__m128 r)
{
    alignas (16) float lane[4];
    _mm_store_ps (lane, r);
    return (((0.0f + lane[0]) + lane[1]) + lane[2]) + lane[3];
}

// Adds four lanes of out (stride apart) into left and right.
void addFourLanes (const float* lanes, int stride, const float* gainsL, const float* gainsR, float* left,
                   float* right, int numSamples)
{
    const __m128 l0 = _mm_set1_ps (gainsL[0]), l1 = _mm_set1_ps (gainsL[1]);
    const __m128 l2 = _mm_set1_ps (gainsL[2]), l3 = _mm_set1_ps (gainsL[3]);
    const __m128 r0 = _mm_set1_ps (gainsR[0]), r1 = _mm_set1_ps (gainsR[1]);
    const __m128 r2 = _mm_set1_ps (gainsR[2]), r3 = _mm_set1_ps (gainsR[3]);

    int j = 0;
    for (; j + 4 <= numSamples; j += 4)
    {
        const float* s = lanes + stride * j;
        __m128 a = _mm_loadu_ps (s), b = _mm_loadu_ps (s + stride);
        __m128 c = _mm_loadu_ps (s + 2 * stride), d = _mm_loadu_ps (s + 3 * stride);
        _MM_TRANSPOSE4_PS (a, b, c, d); // now one oscillator per vector, four samples each

        const __m128 sumL = _mm_add_ps (_mm_add_ps (_mm_mul_ps (a, l0), _mm_mul_ps (b, l1)),
                                        _mm_add_ps (_mm_mul_ps (c, l2), _mm_mul_ps (d, l3)));
        const __m128 sumR = _mm_add_ps (_mm_add_ps (_mm_mul_ps (a, r0), _mm_mul_ps (b, r1)),
                                        _mm_add_ps (_mm_mul_ps (c, r2), _mm_mul_ps (d, r3)));
        _mm_storeu_ps (left + j, _mm_add_ps (_mm_loadu_ps (left + j), sumL));
        _mm_storeu_ps (right + j, _mm_add_ps (_mm_loadu_ps (right + j), sumR));
    }

    for (; j < numSamples; ++j)
    {
        const float* s = lanes + stride * j;
        left[j] += s[0] * gainsL[0] + s[1] * gainsL[1] + s[2] * gainsL[2] + s[3] * gainsL[3];
        right[j] += s[0] * gainsR[0] + s[1] * gainsR[1] + s[2] * gainsR[2] + s[3] * gainsR[3];
    }
}

void addLanesSse2 (const float* out, int lanes, const float* gainsL, const float* gainsR, float* left, float* right,
                   int numSamples)
{
    const int laneStride = OscillatorLanes::stride (lanes);
    for (int first = 0; first < lanes; first += 4)
        addFourLanes (out + first, laneStride, gainsL + first, gainsR + first, left, right, numSamples);
}
#endif

} // namespace

#if OSTREL_OSCILLATOR_LANES
namespace
{
// What a lone oscillator reads: one prepared cycle.
struct CycleReader
{
    static constexpr bool sumsInOrder = false;
    const float* frame;

    void startSamples (int) {}
    __m128 read (__m128 phases) const { return readCycle (frame, phases); }
};

// What a lone scanning oscillator reads: the whole table, each output sample at its own scan position.
struct ScanReader
{
    // Its oscillators also render one by one (for a table an import may rewrite): both must sound the same.
    static constexpr bool sumsInOrder = true;
    const float* table;
    float scan, scanStep;
    ScanFrames frames { _mm_setzero_ps() };

    // Moves the scan on by one output sample (all lanes read it) or by four (one lane each).
    void startSamples (int count)
    {
        if (count == 1)
        {
            scan = advanceScan (scan, scanStep);
            frames = ScanFrames (_mm_set1_ps (scan));
            return;
        }
        const float s0 = advanceScan (scan, scanStep);
        const float s1 = advanceScan (s0, scanStep);
        const float s2 = advanceScan (s1, scanStep);
        scan = advanceScan (s2, scanStep);
        frames = ScanFrames (_mm_setr_ps (s0, s1, s2, scan));
    }
    __m128 read (__m128 phases) const { return readScan (table, frames, phases); }
};

template <typename Reader>
inline float sumSubSamples (__m128 subSamples)
{
    return Reader::sumsInOrder ? sumInOrder (subSamples) : sumOfLanes (subSamples);
}

// One oscillator, out[j] the sum of its four sub-samples. The phase advances one sub-sample at a time, exactly as
// a lone oscillator's does; where those additions all round alike (see PhaseRun) the sub-sample phases are taken
// as phase + k step without waiting on each other, and four output samples take one lane each. Elsewhere one
// output sample's sub-samples fill the lanes.
template <typename Reader>
float renderOne (Reader& reader, float phase, float increment, float* out, int numSamples)
{
    const auto advanceOne = [increment] (float p) {
        p += increment;
        return p >= 1.0f ? p - 1.0f : p;
    };

    for (int j = 0; j < numSamples;)
    {
        const auto run = PhaseRun::from (phase, increment, 4 * (numSamples - j));
        const int samples = run.additions / 4;
        if (samples == 0)
        {
            const float p1 = advanceOne (phase);
            const float p2 = advanceOne (p1);
            const float p3 = advanceOne (p2);
            reader.startSamples (1);
            out[j++] = sumSubSamples<Reader> (reader.read (_mm_setr_ps (phase, p1, p2, p3)));
            phase = advanceOne (p3);
            continue;
        }

        // Sub-sample s of four output samples is one read, and adding the four reads in the single-sample order
        // gives each lane its sum without a horizontal add. Every offset is a whole number of steps inside the
        // run, so each is exact.
        const __m128 step = _mm_set1_ps (run.step);
        __m128 subOffsets[4];
        for (int k = 0; k < 4; ++k)
        {
            const auto first = static_cast<float> (k);
            subOffsets[k] = _mm_mul_ps (_mm_setr_ps (first, first + 4.0f, first + 8.0f, first + 12.0f), step);
        }

        const int end = j + samples;
        for (; j + 4 <= end; j += 4)
        {
            const __m128 base = _mm_set1_ps (phase);
            reader.startSamples (4);
            __m128 sub[4];
            for (int k = 0; k < 4; ++k)
                sub[k] = reader.read (_mm_add_ps (base, subOffsets[k]));
            const __m128 sum = Reader::sumsInOrder
                                   ? _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_setzero_ps(), sub[0]), sub[1]), sub[2]), sub[3])
                                   : _mm_add_ps (_mm_add_ps (sub[0], sub[2]), _mm_add_ps (sub[1], sub[3]));
            _mm_storeu_ps (out + j, sum);
            phase += 16.0f * run.step;
        }

        const __m128 offsets = _mm_mul_ps (_mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f), step);
        for (; j < end; ++j)
        {
            reader.startSamples (1);
            out[j] = sumSubSamples<Reader> (reader.read (_mm_add_ps (_mm_set1_ps (phase), offsets)));
            phase += 4.0f * run.step;
        }
    }
    return phase;
}
} // namespace

float OscillatorLanes::renderOneOscillator (const float* frame, float phase, float increment, float* out, int numSamples)
{
    CycleReader reader { frame };
    return renderOne (reader, phase, increment, out, numSamples);
}

float OscillatorLanes::renderOneScanning (const float* table, float phase, float increment, float& scanPosition,
                                          float scanStep, float* out, int numSamples)
{
    ScanReader reader { table, scanPosition, scanStep };
    phase = renderOne (reader, phase, increment, out, numSamples);
    scanPosition = reader.scan;
    return phase;
}

void OscillatorLanes::addLanesAsOscillators (const float* sums, int laneStride, int lanes, const Gains& gains,
                                             float* left, float* right, int numSamples)
{
    const auto addAlone = [&] (int k, int from) {
        Gains lane {};
        lane.level[0] = gains.level[k];
        lane.left[0] = gains.left[k];
        lane.right[0] = gains.right[k];
        lane.drift[0] = gains.drift[k];
        addLaneAsOscillator (sums + laneStride * from + k, laneStride, lane, left + from, right + from, numSamples - from);
    };
    if (laneStride == 1)
    {
        addAlone (0, 0);
        return;
    }

    // Four samples of four oscillators at a time, transposed to one oscillator per register; the oscillators are
    // added in order with the same operations as alone. Lanes past `lanes` have gains of 0 and add nothing.
    const __m128 quarter = _mm_set1_ps (0.25f);
    const int whole = numSamples & ~3;
    for (int first = 0; first < lanes; first += 4)
    {
        __m128 level[4], gainL[4], gainR[4], drift[4];
        for (int k = 0; k < 4; ++k)
        {
            level[k] = _mm_set1_ps (gains.level[first + k]);
            gainL[k] = _mm_set1_ps (gains.left[first + k]);
            gainR[k] = _mm_set1_ps (gains.right[first + k]);
            drift[k] = _mm_set1_ps (gains.drift[first + k]);
        }
        for (int j = 0; j < whole; j += 4)
        {
            const float* row = sums + laneStride * j + first;
            __m128 osc[4] = { _mm_loadu_ps (row), _mm_loadu_ps (row + laneStride), _mm_loadu_ps (row + 2 * laneStride),
                              _mm_loadu_ps (row + 3 * laneStride) };
            _MM_TRANSPOSE4_PS (osc[0], osc[1], osc[2], osc[3]);
            __m128 l = _mm_loadu_ps (left + j), r = _mm_loadu_ps (right + j);
            for (int k = 0; k < 4; ++k)
            {
                const __m128 out = _mm_mul_ps (_mm_mul_ps (osc[k], quarter), level[k]);
                l = _mm_add_ps (l, _mm_mul_ps (_mm_mul_ps (gainL[k], out), drift[k]));
                r = _mm_add_ps (r, _mm_mul_ps (_mm_mul_ps (gainR[k], out), drift[k]));
            }
            _mm_storeu_ps (left + j, l);
            _mm_storeu_ps (right + j, r);
        }
    }
    for (int k = 0; k < lanes; ++k)
        addAlone (k, whole);
}

void OscillatorLanes::addLaneAsOscillator (const float* sums, int laneStride, const Gains& gains, float* left,
                                           float* right, int numSamples)
{
    const float level = gains.level[0], gainL = gains.left[0], gainR = gains.right[0], drift = gains.drift[0];
    for (int j = 0; j < numSamples; ++j)
    {
        const float out = sums[laneStride * j] * 0.25f * level;
        left[j] += gainL * out * drift;
        right[j] += gainR * out * drift;
    }
}

void OscillatorLanes::addOneLane (const float* __restrict mono, float gainL, float gainR, float* __restrict left,
                                  float* __restrict right, int numSamples)
{
    for (int j = 0; j < numSamples; ++j)
    {
        left[j] += mono[j] * gainL;
        right[j] += mono[j] * gainR;
    }
}

const OscillatorLanes& OscillatorLanes::sse2()
{
    static const OscillatorLanes lanes { "SSE2", 4, renderSharedFrameSse2, renderScanSse2, addLanesSse2 };
    return lanes;
}
#else
float OscillatorLanes::renderOneOscillator (const float*, float phase, float, float*, int) { return phase; }
float OscillatorLanes::renderOneScanning (const float*, float phase, float, float&, float, float*, int) { return phase; }
void OscillatorLanes::addOneLane (const float*, float, float, float*, float*, int) {}
void OscillatorLanes::addLanesAsOscillators (const float*, int, int, const Gains&, float*, float*, int) {}
void OscillatorLanes::addLaneAsOscillator (const float*, int, const Gains&, float*, float*, int) {}

const OscillatorLanes& OscillatorLanes::sse2()
{
    static const OscillatorLanes lanes { "none", 0, nullptr, nullptr, nullptr };
    return lanes;
}
#endif

const OscillatorLanes* OscillatorLanes::avx2Gathers()
{
    static const OscillatorLanes* lanes = cpu_features::runsAvx2() ? avx2OscillatorLanes (true) : nullptr;
    return lanes;
}

const OscillatorLanes* OscillatorLanes::avx2Loads()
{
    static const OscillatorLanes* lanes = cpu_features::runsAvx2() ? avx2OscillatorLanes (false) : nullptr;
    return lanes;
}

namespace
{
// Seconds one set takes for a block of a wide stack on a shared cycle and a block of four scanning oscillators,
// the least of a few tries. Two frames serve the scan: its positions stay at 0 and read frames 0 and 1.
double secondsForTypicalWork (const OscillatorLanes& lanes, std::vector<float>& table)
{
    constexpr int samples = 256;
    alignas (32) float phases[8], increments[8], scanPositions[8] = {}, scanSteps[8] = {};
    alignas (32) float gainsL[8], gainsR[8];
    std::vector<float> out (static_cast<size_t> (8 * samples)), left (samples), right (samples);
    for (int k = 0; k < 8; ++k)
    {
        phases[k] = 0.13f * static_cast<float> (k);
        increments[k] = 0.0007f + 0.0011f * static_cast<float> (k);
        gainsL[k] = gainsR[k] = 0.1f;
    }

    double least = 1.0e9;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int first = 0; first < 8; first += lanes.width)
        {
            const int used = std::min (lanes.width, 8 - first);
            lanes.renderSharedFrame (table.data(), phases + first, increments + first, used, out.data(), samples);
            lanes.addLanes (out.data(), used, gainsL, gainsR, left.data(), right.data(), samples);
        }
        lanes.renderScan (table.data(), phases, increments, scanPositions, scanSteps, 4, out.data(), samples);
        least = std::min (least, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    return least;
}

// Processors differ in how fast they gather reads, load them one by one or run wide registers; every set gives
// the same samples, so the quickest on this processor is used.
const OscillatorLanes& quickestSet (const OscillatorLanes& narrow, std::initializer_list<const OscillatorLanes*> wide)
{
    std::vector<const OscillatorLanes*> candidates { &narrow };
    for (const auto* set : wide)
        if (set != nullptr && set->renderSharedFrame != nullptr)
            candidates.push_back (set);
    if (candidates.size() == 1 || narrow.renderSharedFrame == nullptr)
        return *candidates.back();

    std::vector<float> table (static_cast<size_t> (2 * frameSize + 1));
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::sin (0.0123f * static_cast<float> (i));

    std::vector<double> seconds (candidates.size(), 0.0);
    for (int round = 0; round < 3; ++round) // alternated, so a busy moment weighs on all of them
        for (size_t c = 0; c < candidates.size(); ++c)
            seconds[c] += secondsForTypicalWork (*candidates[c], table);
    const auto quickest = std::min_element (seconds.begin(), seconds.end()) - seconds.begin();
    return *candidates[static_cast<size_t> (quickest)];
}
} // namespace

const OscillatorLanes& OscillatorLanes::best()
{
    static const OscillatorLanes& chosen = quickestSet (sse2(), { avx2Gathers(), avx2Loads() });
    return chosen;
}
