/*
 * Renders the per-sample work of each sounding voice's block, once the block's factors are set up.
 * The static prepareSamples handles all rendering voices at once. It first advances the sub
 * oscillators' phases side by side, with four voices to an SSE2 register. Then, voice by voice, it
 * writes the cutoff, gain and fade arrays and adds the sub and noise into the filter buffers.
 * After the filters have run, addOutput adds the direct buffers and the soft-clipped, gain-scaled
 * signal to the output. prepare must have sized the buffers, and no pass may render more samples
 * than that size.
 */
#include "Voice.h"

#include "CpuFeatures.h"
#include "CycleSine.h"
#include "NoiseSource.h"
#include "SoftClipForm.h"

#include <juce_audio_basics/juce_audio_basics.h>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

void Voice::prepare (double sampleRate, int blockSize)
{
    osc1.prepare (sampleRate, blockSize);
    osc2.prepare (sampleRate, blockSize);
    filterL.prepare (sampleRate, blockSize);
    filterR.prepare (sampleRate, blockSize);
    env1.prepare (sampleRate);
    env2.prepare (sampleRate);
    env3.prepare (sampleRate);
    pitchEnv.prepare (sampleRate);
    lfo1.prepare (sampleRate);
    lfo2.prepare (sampleRate);

    glideLength = 0;
    currentFreq = targetFreq = 440.0f;
    glideRemaining = 0;

    // A negative block size gives empty buffers. Each buffer holds exactly one block, so a caller
    // must split longer buffers into pieces.
    const auto size = static_cast<size_t> (juce::jmax (0, blockSize));
    for (auto* buffer : { &filterBufferL, &filterBufferR, &directBufferL, &directBufferR, &cutoffValues, &gainValues,
                          &fadeValues })
        buffer->assign (size, 0.0f);
    // The length is rounded up to a whole multiple of four: a block of 10 gives 12 entries,
    // because (10 + 3) & ~3 is 12.
    subValues.assign ((size + 3) & ~size_t { 3 }, 0.0f); // the sine reads whole groups of four
}

void Voice::reset()
{
    osc1.reset();
    osc2.reset();
    filterL.reset();
    filterR.reset();
    env1.reset();
    env2.reset();
    env3.reset();
    pitchEnv.reset();
    lfo1.reset();
    lfo2.reset();

    subPhase = 0.0f;
    noiseState = 0.0f;
    fadeInGain = 0.0f;
    // A gain of 1 means no steal fade is applied; renderControlValues and finishVoiceBlock read
    // this value.
    stealFadeGain = 1.0f;
    stealPending = false;
    pendingNote = -1;
    pendingReleased = false;
    finalRelease = false;
    active = false;
    released = false;
    note = -1;
}

//==============================================================================
float Voice::softClip (float x) noexcept
{
    // Below the knee the signal passes unchanged. Above it, the excess is mapped to excess /
    // (excess + 1), which stays under 1, so the output approaches knee + 1 but never reaches it.
    // For example, x = 1.72 gives an excess of 1 and a result of 0.72 + 0.5 = 1.22, with the sign
    // of x kept.
    const float magnitude = std::abs (x);
    if (magnitude <= softClipKnee)
        return x;
    const float excess = magnitude - softClipKnee;
    return std::copysign (softClipKnee + excess / (excess + 1.0f), x);
}

void Voice::prepareSamples (Voice* const* voices, const SampleFactors* factors, size_t count, int numSamples)
{
    // This guard matters because renderControlValues reads index n - 1 and would go out of range
    // for n of 0.
    if (numSamples <= 0)
        return;
    // The phases must be in subValues before shapeFilterInput turns them into sine values.
    advanceSubPhases (voices, factors, count, numSamples);
    for (size_t k = 0; k < count; ++k)
    {
        voices[k]->renderControlValues (factors[k], numSamples);
        voices[k]->shapeFilterInput (factors[k], numSamples);
    }
}

// Only voices whose sub is heard are gathered, sixteen to a batch. The other voices keep their
// phase unchanged for this block.
void Voice::advanceSubPhases (Voice* const* voices, const SampleFactors* factors, size_t count, int n) noexcept
{
    // A phase moves by one dependent addition per sample: alone, a voice waits on each one.
    constexpr size_t group = 16;
    Voice* heard[group] {};
    float increments[group] {};
    size_t grouped = 0;
    for (size_t k = 0; k < count; ++k)
    {
        // The test is negated so that a NaN level is skipped along with zero and negative levels.
        if (! (factors[k].subLevel > 0.0f))
            continue;
        heard[grouped] = voices[k];
        increments[grouped++] = factors[k].subIncrement;
        if (grouped == group)
        {
            advanceSubPhaseLanes (heard, increments, grouped, n);
            grouped = 0;
        }
    }
    if (grouped > 0)
        advanceSubPhaseLanes (heard, increments, grouped, n);
}

// Up to sixteen voices, four to a register, with a lone phase's operations: p += step, then 1 off at 1 or more.
void Voice::advanceSubPhaseLanes (Voice* const* voices, const float* increments, size_t count, int n) noexcept
{
    const auto advanceOne = [] (float& phase, float step) {
        phase += step;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return phase;
    };
    int done = 0;
#if defined(__SSE2__)
    constexpr int registers = 4;
    // The arrays are zero-initialised, so empty lanes step a phase of 0 by 0. Their results are
    // never stored.
    alignas (16) float phase[4 * registers] {}, step[4 * registers] {};
    for (size_t k = 0; k < count; ++k)
    {
        phase[k] = voices[k]->subPhase;
        step[k] = increments[k];
    }
    __m128 p[registers], s[registers];
    for (int r = 0; r < registers; ++r)
    {
        p[r] = _mm_load_ps (phase + 4 * r);
        s[r] = _mm_load_ps (step + 4 * r);
    }
    const __m128 one = _mm_set1_ps (1.0f);
    // This is the number of registers holding at least one voice: 5 voices use 2 registers.
    const int used = static_cast<int> ((count + 3) / 4);
    // Only whole groups of four samples run here. The scalar loop below finishes from done onward.
    for (; done + 4 <= n; done += 4)
    {
        __m128 rows[registers][4];
        for (int j = 0; j < 4; ++j)
            for (int r = 0; r < used; ++r)
            {
                p[r] = _mm_add_ps (p[r], s[r]);
                const __m128 wrapped = _mm_cmpge_ps (p[r], one);
                // When no lane has reached 1, the subtraction is skipped. When it runs, the mask
                // subtracts 1 only from the lanes that wrapped, so each lane matches advanceOne.
                if (_mm_movemask_ps (wrapped) != 0)
                    p[r] = _mm_sub_ps (p[r], _mm_and_ps (wrapped, one));
                rows[r][j] = p[r];
            }
        for (int r = 0; r < used; ++r)
        {
            // Before the transpose, each row holds four voices at one sample. After it, each row
            // is one voice's four consecutive samples, ready to store at done.
            _MM_TRANSPOSE4_PS (rows[r][0], rows[r][1], rows[r][2], rows[r][3]);
            // The last register may be partly filled: with 6 voices, register 1 stores only lanes
            // 0 and 1.
            for (int q = 0; q < 4 && 4 * static_cast<size_t> (r) + static_cast<size_t> (q) < count; ++q)
                _mm_storeu_ps (voices[4 * r + q]->subValues.data() + done, rows[r][q]);
        }
    }
    for (int r = 0; r < used; ++r)
        _mm_store_ps (phase + 4 * r, p[r]);
    for (size_t k = 0; k < count; ++k)
        voices[k]->subPhase = phase[k];
#endif
    // Without SSE2, done stays 0 and this loop computes every sample. With SSE2 it finishes the
    // last n % 4 samples, continuing from the phases written back above.
    for (size_t k = 0; k < count; ++k)
    {
        auto& voice = *voices[k];
        for (int i = done; i < n; ++i)
            voice.subValues[static_cast<size_t> (i)] = advanceOne (voice.subPhase, increments[k]);
    }
}

void Voice::renderControlValues (const SampleFactors& factors, int n)
{
    // The envelopes first, into the arrays their values turn into.
    float* cutoff = cutoffValues.data();
    float* gain = gainValues.data();
    // The first sample is rendered with the attack from the previous block; a modulated attack
    // takes effect from the second sample.
    env2.render (gain, 1);
    // Setting it after every sample would store the same value again.
    if (factors.modulateAttack)
        env2.setAttack (factors.attack);
    env2.render (gain + 1, n - 1);
    env1.render (cutoff, n);

    // The last sample of each envelope becomes the matrix source. setUpVoiceBlock reads these in
    // the next block.
    modValues.sources[static_cast<size_t> (ModSource::Env1)] = cutoff[n - 1];
    modValues.sources[static_cast<size_t> (ModSource::Env2)] = gain[n - 1];

    // The span is the depth times the distance from the base down to 20 Hz. For example, base 1000
    // and depth 0.5 give a span of 490, so an envelope at 1 reaches 1490 Hz before the LFO offset
    // is added.
    envelopeToCutoff (cutoff, factors.baseCutoff, factors.envelopeDepth * (factors.baseCutoff - 20.0f),
                      factors.lfoCutoff, n);

    renderFadeIn (factors.fadeInStep, n);

    // A steal fade moves every sample; otherwise its gain holds for the block.
    if (stealPending && stealFadeGain > 0.0f)
    {
        // The fade is clamped at 0 and then stays silent. finishVoiceBlock waits for it to fall
        // below 0.001 before it frees or restarts the voice.
        for (int i = 0; i < n; ++i)
        {
            if (stealFadeGain > 0.0f)
                stealFadeGain = juce::jmax (stealFadeGain - factors.stealFadeStep, 0.0f);
            gain[i] = gain[i] * factors.gain * stealFadeGain;
        }
        return;
    }
    for (int i = 0; i < n; ++i)
        gain[i] = gain[i] * factors.gain * stealFadeGain;
}

// values[i] = jlimit (20, 20000, base + values[i] span + offset); four at a time where SIMD is there, with the
// same operations (max and min keep a NaN as jlimit does), so every sample comes out the same either way.
void Voice::envelopeToCutoff (float* values, float base, float span, float offset, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 low = _mm_set1_ps (20.0f);
    const __m128 high = _mm_set1_ps (20000.0f);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_add_ps (_mm_add_ps (_mm_set1_ps (base), _mm_mul_ps (_mm_loadu_ps (values + i), _mm_set1_ps (span))),
                                     _mm_set1_ps (offset));
        _mm_storeu_ps (values + i, _mm_min_ps (high, _mm_max_ps (low, x)));
    }
#endif
    for (; i < n; ++i)
        values[i] = juce::jlimit (20.0f, 20000.0f, base + values[i] * span + offset);
}

void Voice::renderFadeIn (float step, int n)
{
    int i = 0;
    // The gain ramps up to 1 and then holds. At 44100 Hz with a step of 1/220.5, it takes 221
    // samples to reach 1.
    for (; i < n && fadeInGain < 1.0f; ++i)
    {
        fadeInGain = juce::jmin (fadeInGain + step, 1.0f);
        fadeValues[static_cast<size_t> (i)] = fadeInGain;
    }
    // Once fadeInGain has reached 1, the whole block is filled with 1, which lets shapeFilterInput
    // skip the multiply.
    std::fill (fadeValues.begin() + i, fadeValues.begin() + n, fadeInGain);
}

void Voice::shapeFilterInput (const SampleFactors& factors, int n)
{
    float* left = filterBufferL.data();
    float* right = filterBufferR.data();
    const float* fade = fadeValues.data();

    // The fade only rises, to 1 at most: from a first value of 1 it would multiply every sample by 1.
    if (fade[0] != 1.0f)
    {
        juce::FloatVectorOperations::multiply (left, fade, n);
        juce::FloatVectorOperations::multiply (right, fade, n);
    }

    // Each source is worked out for the block or a stretch of it first and then added: the additions run without
    // calls between them.
    if (factors.subLevel > 0.0f)
    {
        float* sub = subValues.data(); // the phases advanceSubPhases left there
        // The phases are turned into sine values in place, in the buffer that prepare padded to
        // whole fours.
        sines (sub, n);
        addSource (sub, factors.subLevel, fade, left, right, n);
    }

    if (factors.noiseLevel > 0.0f)
    {
        // Noise is generated in 64-sample stretches on the stack. The seed and the colour filter
        // state carry across stretches and across blocks, so the noise has no seams.
        constexpr int stretch = 64;
        float values[stretch] {};
        // The seed is taken from this voice's juce::Random and written back at the end. The same
        // generator also drives the drift walks in VoiceManager, so both consume one shared
        // stream.
        auto seed = static_cast<uint64_t> (random.getSeed());
        for (int start = 0; start < n; start += stretch)
        {
            const int count = std::min (stretch, n - start);
            seed = noise_source::white (seed, values, count);
            noiseState = noise_source::colour (noiseState, factors.noiseCoefficient, values, count);
            addSource (values, factors.noiseLevel, fade + start, left + start, right + start, count);
        }
        random.setSeed (static_cast<juce::int64> (seed));
    }
}

void Voice::addSource (const float* values, float level, const float* fade, float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // The same value goes to both channels, so sub and noise are centred.
        const float v = values[i] * level * fade[i];
        left[i] += v;
        right[i] += v;
    }
}

void Voice::addOutput (const SampleFactors& factors, float* left, float* right, int n)
{
    if (n <= 0)
        return;

    float* filteredL = filterBufferL.data();
    float* filteredR = filterBufferR.data();
    const float* gain = gainValues.data();

    // The direct buffers hold the oscillator routed around the filter. They are added after
    // filtering, without the fade.
    if (factors.addDirect)
    {
        juce::FloatVectorOperations::add (filteredL, directBufferL.data(), n);
        juce::FloatVectorOperations::add (filteredR, directBufferR.data(), n);
    }

    // A missing channel is skipped: a mono buffer gets only the left signal.
    if (left != nullptr)
        addSoftClipped (filteredL, gain, left, n);
    if (right != nullptr)
        addSoftClipped (filteredR, gain, right, n);
}

const WideSoftClipKernel* avx2SoftClipKernel(); // VoiceAvx2.cpp

WideSoftClipKernel wideSoftClipKernel()
{
    // The function-local static makes the choice once, on first use. The AVX2 kernel is chosen
    // only when the processor runs AVX2 and the AVX2 file was compiled for it.
    static const WideSoftClipKernel kernel =
        cpu_features::runsAvx2() && avx2SoftClipKernel() != nullptr ? *avx2SoftClipKernel() : nullptr;
    return kernel;
}

#if defined(__SSE2__)
namespace
{
struct Sse2
{
    static __m128 set (float v) { return _mm_set1_ps (v); }
    // This clears the sign bit.
    static __m128 magnitude (__m128 x) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x); }
    static __m128 withSignOf (__m128 magnitude, __m128 x) { return _mm_or_ps (magnitude, _mm_and_ps (_mm_set1_ps (-0.0f), x)); }
    static __m128 lessOrEqual (__m128 a, __m128 b) { return _mm_cmple_ps (a, b); }
    static __m128 select (__m128 mask, __m128 a, __m128 b) { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }
};
} // namespace
#endif

// out[i] += softClip (signal[i] gain[i]); eight or four at a time where SIMD is there, with the scalar curve's
// operations, so every sample comes out the same either way.
void Voice::addSoftClipped (const float* signal, const float* gain, float* out, int n) const noexcept
{
    // The wide kernel returns how many samples it handled, a multiple of eight. SSE2 and then
    // scalar code finish the rest: for 21 samples, AVX2 takes 16, SSE2 takes 4 and the scalar loop
    // takes 1.
    int i = wideSoftClip != nullptr ? wideSoftClip (signal, gain, out, n, softClipKnee) : 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_mul_ps (_mm_loadu_ps (signal + i), _mm_loadu_ps (gain + i));
        _mm_storeu_ps (out + i, _mm_add_ps (_mm_loadu_ps (out + i), softClipForm<Sse2> (x, softClipKnee)));
    }
#endif
    for (; i < n; ++i)
        out[i] += softClip (signal[i] * gain[i]);
}
