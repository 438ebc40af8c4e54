#include "UnisonVoice.h"

#include "PhaseRun.h"
#include "WavetableBank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #define OSTREL_UNISON_SSE2 1
 #include <emmintrin.h>
#else
 #define OSTREL_UNISON_SSE2 0
#endif

namespace
{
constexpr int frameSize = WavetableBank::frameSize;
constexpr int defaultScratchCapacity = 512;

// Below this many oscillator-samples per block, mixing the shared frame costs more than it saves.
constexpr int sharedFrameMinWork = 96;

// The lane kernels add at most one increment before wrapping, so they get the increment modulo one cycle.
inline float incrementWithinCycle (float increment) { return increment - std::floor (increment); }

#if OSTREL_UNISON_SSE2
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

// Phases 0..1 (wrapped lanes below 4) to table indices and fractions.
inline __m128 readCycle (const float* frame, __m128 phases)
{
    const __m128 sp = _mm_mul_ps (phases, _mm_set1_ps (2048.0f));
    const __m128i whole = _mm_cvttps_epi32 (sp);
    const __m128 fractions = _mm_sub_ps (sp, _mm_cvtepi32_ps (whole));
    return readPairs (frame, _mm_and_si128 (whole, _mm_set1_epi32 (frameSize - 1)), fractions);
}

// Four oscillators in the four lanes: per output sample, out[4j + k] is oscillator k's sum of four sub-samples.
void renderFourOscillators (const float* frame, float* phases, const float* increments, float* out, int numSamples)
{
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 step = _mm_load_ps (increments);
    __m128 p = _mm_load_ps (phases);

    for (int j = 0; j < numSamples; ++j)
    {
        __m128 acc = _mm_setzero_ps();
        for (int sub = 0; sub < 4; ++sub)
        {
            acc = _mm_add_ps (acc, readCycle (frame, p));
            p = _mm_add_ps (p, step);
            const __m128 wrapped = _mm_cmpge_ps (p, one);
            if (_mm_movemask_ps (wrapped) != 0) // rare and well predicted: keeps the wrap off the phase chain
                p = _mm_sub_ps (p, _mm_and_ps (wrapped, one));
        }
        _mm_storeu_ps (out + 4 * j, acc);
    }
    _mm_store_ps (phases, p);
}

// Sum of the four lanes, in the order the single-oscillator kernel has always added them.
inline float sumOfLanes (__m128 r)
{
    const __m128 halves = _mm_add_ps (r, _mm_movehl_ps (r, r));
    return _mm_cvtss_f32 (_mm_add_ss (halves, _mm_shuffle_ps (halves, halves, 1)));
}

// One oscillator with its four sub-samples in the lanes: out[j] is the sum of four sub-samples. The phase
// advances one sub-sample at a time, exactly as a lone oscillator's does; where those additions all round
// alike (see PhaseRun) the sub-sample phases are taken as phase + k step without waiting on each other.
// Kept out of line: inlined beside the four-oscillator kernel it costs that kernel's registers.
#if defined(_MSC_VER)
__declspec (noinline)
#else
__attribute__ ((noinline))
#endif
float renderOneOscillator (const float* frame, float phase, float increment, float* out, int numSamples)
{
    const auto advance = [increment] (float p) {
        p += increment;
        return p >= 1.0f ? p - 1.0f : p;
    };

    for (int j = 0; j < numSamples;)
    {
        const auto run = PhaseRun::from (phase, increment, 4 * (numSamples - j));
        const int samples = run.additions / 4;
        if (samples == 0)
        {
            const float p1 = advance (phase);
            const float p2 = advance (p1);
            const float p3 = advance (p2);
            out[j++] = sumOfLanes (readCycle (frame, _mm_setr_ps (phase, p1, p2, p3)));
            phase = advance (p3);
            continue;
        }

        // Four output samples at a time, one per lane: sub-sample s of all four is one read, and adding the
        // four reads in the single-sample order gives each lane its sum without a horizontal add.
        // Every offset is a whole number of steps inside the run, so each is exact.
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
            __m128 sub[4];
            for (int k = 0; k < 4; ++k)
                sub[k] = readCycle (frame, _mm_add_ps (base, subOffsets[k]));
            _mm_storeu_ps (out + j, _mm_add_ps (_mm_add_ps (sub[0], sub[2]), _mm_add_ps (sub[1], sub[3])));
            phase += 16.0f * run.step;
        }

        const __m128 offsets = _mm_mul_ps (_mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f), step);
        for (; j < end; ++j)
        {
            out[j] = sumOfLanes (readCycle (frame, _mm_add_ps (_mm_set1_ps (phase), offsets)));
            phase += 4.0f * run.step;
        }
    }
    return phase;
}

void addFourLanes (const float* lanes, const float* gainsL, const float* gainsR, float* left, float* right,
                   int numSamples)
{
    const __m128 l0 = _mm_set1_ps (gainsL[0]), l1 = _mm_set1_ps (gainsL[1]);
    const __m128 l2 = _mm_set1_ps (gainsL[2]), l3 = _mm_set1_ps (gainsL[3]);
    const __m128 r0 = _mm_set1_ps (gainsR[0]), r1 = _mm_set1_ps (gainsR[1]);
    const __m128 r2 = _mm_set1_ps (gainsR[2]), r3 = _mm_set1_ps (gainsR[3]);

    int j = 0;
    for (; j + 4 <= numSamples; j += 4)
    {
        __m128 a = _mm_loadu_ps (lanes + 4 * j), b = _mm_loadu_ps (lanes + 4 * j + 4);
        __m128 c = _mm_loadu_ps (lanes + 4 * j + 8), d = _mm_loadu_ps (lanes + 4 * j + 12);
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
        const float* s = lanes + 4 * j;
        left[j] += s[0] * gainsL[0] + s[1] * gainsL[1] + s[2] * gainsL[2] + s[3] * gainsL[3];
        right[j] += s[0] * gainsR[0] + s[1] * gainsR[1] + s[2] * gainsR[2] + s[3] * gainsR[3];
    }
}

void addOneLane (const float* __restrict mono, float gainL, float gainR, float* __restrict left,
                 float* __restrict right, int numSamples)
{
    for (int j = 0; j < numSamples; ++j)
    {
        left[j] += mono[j] * gainL;
        right[j] += mono[j] * gainR;
    }
}
#endif

// Position of oscillator i across the spread, 0..1; a single oscillator sits in the middle.
float spreadPoint (int i, int count)
{
    return count >= 2 ? static_cast<float> (i) / static_cast<float> (count - 1) : 0.5f;
}
} // namespace

UnisonVoice::UnisonVoice()
    : sharedFrame (static_cast<size_t> (frameSize + 4), 0.0f),
      laneScratch (static_cast<size_t> (4 * defaultScratchCapacity), 0.0f),
      scratchCapacity (defaultScratchCapacity)
{
    updateSpreadRatios();
    // The setters skip unchanged values, so the pans must match the default count and width from the start.
    applySpreadPans();
}

void UnisonVoice::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    for (auto& osc : oscillators)
        osc.prepare (newSampleRate, blockSize);

    scratchCapacity = std::max (blockSize, defaultScratchCapacity);
    laneScratch.assign (static_cast<size_t> (4 * scratchCapacity), 0.0f);
    initMicroMod();
}

void UnisonVoice::initMicroMod()
{
    const auto rate = static_cast<float> (sampleRate);
    for (auto& drift : microMod)
    {
        drift.increment = (random.nextFloat() * 0.24f + 0.01f) / rate;
        drift.phase = random.nextFloat();
        drift.pitchDepthCents = random.nextFloat() * 2.1f + 0.4f;
        drift.ampDepth = random.nextFloat() * 0.015f + 0.005f;
    }
}

void UnisonVoice::reset()
{
    for (auto& osc : oscillators)
        osc.reset();
}

void UnisonVoice::setFrequency (float hz)
{
    baseFrequency = hz;
    applySpreadFrequencies();
}

void UnisonVoice::setNumVoices (int n)
{
    const int count = std::clamp (n, 1, maxVoices);
    if (count == numVoices)
        return;
    numVoices = count;
    applyDetuneAndPan();
}

void UnisonVoice::setDetune (float d)
{
    const float amount = std::clamp (d, 0.0f, 1.0f);
    if (amount == detune)
        return;
    detune = amount;
    updateSpreadRatios();
    applySpreadFrequencies();
}

void UnisonVoice::setWidth (float w)
{
    const float amount = std::clamp (w, 0.0f, 1.0f);
    if (amount == width)
        return;
    width = amount;
    applySpreadPans();
}

void UnisonVoice::applyDetuneAndPan()
{
    updateSpreadRatios();
    applySpreadFrequencies();
    applySpreadPans();
}

void UnisonVoice::updateSpreadRatios()
{
    const float spreadCents = detune * 200.0f;
    for (int i = 0; i < numVoices; ++i)
        spreadRatios[static_cast<size_t> (i)] = std::exp2 ((spreadPoint (i, numVoices) - 0.5f) * spreadCents / 1200.0f);
}

void UnisonVoice::applySpreadFrequencies()
{
    for (int i = 0; i < numVoices; ++i)
    {
        const auto k = static_cast<size_t> (i);
        voiceFrequencies[k] = spreadRatios[k] * baseFrequency;
        oscillators[k].setFrequency (voiceFrequencies[k]);
    }
}

void UnisonVoice::applySpreadPans()
{
    for (int i = 0; i < numVoices; ++i)
    {
        const float pan = numVoices >= 2 ? (2.0f * spreadPoint (i, numVoices) - 1.0f) * width : 0.0f;
        oscillators[static_cast<size_t> (i)].setPan (pan);
    }
}

// The stack's oscillators always get the same table, position, level and modes.
void UnisonVoice::setTableIndex (int index)
{
    for (auto& osc : oscillators)
        osc.setTableIndex (index);
}

void UnisonVoice::setTableData (const float* data, bool rewrittenWhilePlaying)
{
    tableRewrittenWhilePlaying = rewrittenWhilePlaying;
    for (auto& osc : oscillators)
        osc.setTableData (data);
}

void UnisonVoice::setPosition (float p)
{
    for (auto& osc : oscillators)
        osc.setPosition (p);
}

void UnisonVoice::setLevel (float g)
{
    for (auto& osc : oscillators)
        osc.setLevel (g);
}

void UnisonVoice::setPhaseMode (PhaseMode m)
{
    for (auto& osc : oscillators)
        osc.setPhaseMode (m);
}

void UnisonVoice::setWTMode (WTMode m)
{
    for (auto& osc : oscillators)
        osc.setWTMode (m);
}

void UnisonVoice::triggerNote()
{
    initMicroMod();
    for (auto& osc : oscillators)
        osc.triggerNote();
}

void UnisonVoice::process (float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
        return;

    std::fill (left, left + numSamples, 0.0f);
    std::fill (right, right + numSamples, 0.0f);

    // Drift is block-rate: each oscillator's pitch and gain change once per block, from its undrifted frequency.
    std::array<float, maxVoices> gains {};
    const float norm = 1.0f / static_cast<float> (numVoices);
    for (int i = 0; i < numVoices; ++i)
    {
        const auto k = static_cast<size_t> (i);
        auto& drift = microMod[k];
        drift.phase += drift.increment * static_cast<float> (numSamples);
        if (drift.phase >= 1.0f)
            drift.phase -= std::floor (drift.phase);

        const float s = std::sin (6.2831855f * drift.phase);
        if (voiceFrequencies[k] > 0.0f)
            oscillators[k].setFrequency (std::exp2 (drift.pitchDepthCents * s / 1200.0f) * voiceFrequencies[k]);
        gains[k] = (1.0f + s * drift.ampDepth) * norm;
    }

    if (oscillators[0].tableData == nullptr)
        return; // silence; like a lone oscillator without a table, no phase moves

    if (usesSharedFrame (numSamples))
    {
        buildSharedFrame (numSamples);
        renderFromSharedFrame (left, right, numSamples, gains.data());
        return;
    }

    for (int i = 0; i < numVoices; ++i)
        oscillators[static_cast<size_t> (i)].processAdding (left, right, numSamples, gains[static_cast<size_t> (i)]);
}

bool UnisonVoice::usesSharedFrame (int numSamples) const
{
    return OSTREL_UNISON_SSE2 && oscillators[0].wtMode != WTMode::Scan && numVoices * numSamples >= sharedFrameMinWork;
}

void UnisonVoice::buildSharedFrame (int numSamples)
{
#if OSTREL_UNISON_SSE2
    const auto& lead = oscillators[0];
    const float framePos = lead.position * 255.0f;
    const auto whole = static_cast<int> (framePos);
    const float ff = framePos - static_cast<float> (whole);
    const int f0 = whole & (WavetableBank::numFrames - 1);
    const int f1 = (f0 + 1) & (WavetableBank::numFrames - 1);
    const float* a = lead.tableData + f0 * frameSize;
    const float* b = lead.tableData + f1 * frameSize;
    float* mixed = sharedFrame.data();

    const bool atomicReads = tableRewrittenWhilePlaying;
    const auto load4 = [atomicReads] (const float* p) {
        if (! atomicReads)
            return _mm_loadu_ps (p);
        return _mm_setr_ps (WavetableBank::loadSample (p), WavetableBank::loadSample (p + 1),
                            WavetableBank::loadSample (p + 2), WavetableBank::loadSample (p + 3));
    };

    // Samples [first, end) of the cycle, in whole groups of four.
    const auto mixSamples = [&] (int first, int end) {
        first &= ~3;
        if (ff == 0.0f)
        {
            for (int s = first; s < end; s += 4)
                _mm_storeu_ps (mixed + s, load4 (a + s));
            return;
        }
        const __m128 weight = _mm_set1_ps (ff);
        for (int s = first; s < end; s += 4)
        {
            const __m128 va = load4 (a + s);
            _mm_storeu_ps (mixed + s, _mm_add_ps (va, _mm_mul_ps (_mm_sub_ps (load4 (b + s), va), weight)));
        }
    };

    // The whole cycle, or for a lone oscillator only the stretch this block reads.
    const auto [first, count] = samplesRead (numSamples);
    mixSamples (first, std::min (frameSize, first + count));
    if (first + count > frameSize)
        mixSamples (0, first + count - frameSize);

    // The pair read at the last sample ends on the first one.
    const float start = WavetableBank::loadSample (a);
    mixed[frameSize] = ff == 0.0f ? start : start + (WavetableBank::loadSample (b) - start) * ff;
#else
    juce::ignoreUnused (numSamples);
#endif
}

// First sample index and number of samples of the cycle (wrapping past its end) the oscillators read
// in the next numSamples samples.
std::pair<int, int> UnisonVoice::samplesRead (int numSamples) const
{
    const auto& lead = oscillators[0];
    const float phase = lead.phase;
    const auto wholeCycle = std::pair { 0, frameSize };
    if (numVoices > 1 || ! (phase >= 0.0f && phase < 1.0f))
        return wholeCycle; // each oscillator of a stack starts elsewhere

    // The phase moves by 4 numSamples increments; the margin covers their rounding and the pair's
    // second sample.
    constexpr double margin = 3.0;
    const double span = 4.0 * numSamples * static_cast<double> (incrementWithinCycle (lead.phaseIncrement)) * frameSize;
    if (! (span + margin < frameSize))
        return wholeCycle;
    return { static_cast<int> (phase * static_cast<float> (frameSize)), static_cast<int> (span + margin) + 1 };
}

void UnisonVoice::renderFromSharedFrame (float* left, float* right, int numSamples, const float* gains)
{
#if OSTREL_UNISON_SSE2
    const float* frame = sharedFrame.data();
    float* scratch = laneScratch.data();

    // Oscillators share the lanes four at a time (a part-filled group still beats rendering its members one by
    // one); a single leftover oscillator runs its four sub-samples in the lanes instead.
    const int laneOscillators = numVoices - (numVoices % 4 == 1 ? 1 : 0);

    const auto outputGains = [&] (int i, float& gl, float& gr) {
        const auto& osc = oscillators[static_cast<size_t> (i)];
        const float scale = 0.25f * osc.level * gains[i];
        gl = osc.gainL * scale;
        gr = osc.gainR * scale;
    };

    for (int offset = 0; offset < numSamples; offset += scratchCapacity)
    {
        const int count = std::min (scratchCapacity, numSamples - offset);
        float* l = left + offset;
        float* r = right + offset;

        for (int first = 0; first < laneOscillators; first += 4)
        {
            alignas (16) float phases[4] = {}, increments[4] = {}, gainsL[4] = {}, gainsR[4] = {};
            const int lanes = std::min (4, laneOscillators - first);
            for (int k = 0; k < lanes; ++k)
            {
                const auto& osc = oscillators[static_cast<size_t> (first + k)];
                phases[k] = osc.phase;
                increments[k] = incrementWithinCycle (osc.phaseIncrement);
                outputGains (first + k, gainsL[k], gainsR[k]);
            }

            renderFourOscillators (frame, phases, increments, scratch, count);
            for (int k = 0; k < lanes; ++k)
                oscillators[static_cast<size_t> (first + k)].phase = phases[k];
            addFourLanes (scratch, gainsL, gainsR, l, r, count);
        }

        for (int i = laneOscillators; i < numVoices; ++i)
        {
            auto& osc = oscillators[static_cast<size_t> (i)];
            osc.phase = renderOneOscillator (frame, osc.phase, incrementWithinCycle (osc.phaseIncrement), scratch, count);
            float gl = 0.0f, gr = 0.0f;
            outputGains (i, gl, gr);
            addOneLane (scratch, gl, gr, l, r, count);
        }
    }
#else
    juce::ignoreUnused (left, right, numSamples, gains);
#endif
}
