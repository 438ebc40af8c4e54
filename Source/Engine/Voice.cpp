#include "Voice.h"

#include "CycleSine.h"
#include "NoiseSource.h"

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

    const auto size = static_cast<size_t> (juce::jmax (0, blockSize));
    for (auto* buffer : { &filterBufferL, &filterBufferR, &directBufferL, &directBufferR, &cutoffValues, &gainValues,
                          &fadeValues })
        buffer->assign (size, 0.0f);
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
    stealFadeGain = 1.0f;
    stealPending = false;
    pendingNote = -1;
    pendingReleased = false;
    active = false;
    released = false;
    note = -1;
}

//==============================================================================
float Voice::softClip (float x) noexcept
{
    const float magnitude = std::abs (x);
    if (magnitude <= softClipKnee)
        return x;
    const float excess = magnitude - softClipKnee;
    return std::copysign (softClipKnee + excess / (excess + 1.0f), x);
}

void Voice::prepareSamples (const SampleFactors& factors, int numSamples)
{
    if (numSamples <= 0)
        return;
    renderControlValues (factors, numSamples);
    shapeFilterInput (factors, numSamples);
}

void Voice::renderControlValues (const SampleFactors& factors, int n)
{
    // The envelopes first, into the arrays their values turn into.
    float* cutoff = cutoffValues.data();
    float* gain = gainValues.data();
    env2.render (gain, 1);
    // Setting it after every sample would store the same value again.
    if (factors.modulateAttack)
        env2.setAttack (factors.attack);
    env2.render (gain + 1, n - 1);
    env1.render (cutoff, n);

    modValues.sources[static_cast<size_t> (ModSource::Env1)] = cutoff[n - 1];
    modValues.sources[static_cast<size_t> (ModSource::Env2)] = gain[n - 1];

    const float cutoffSpan = factors.envelopeDepth * (factors.baseCutoff - 20.0f);
    for (int i = 0; i < n; ++i)
        cutoff[i] = juce::jlimit (20.0f, 20000.0f, factors.baseCutoff + cutoff[i] * cutoffSpan + factors.lfoCutoff);

    renderFadeIn (factors.fadeInStep, n);

    // A steal fade moves every sample; otherwise its gain holds for the block.
    if (stealPending && stealFadeGain > 0.0f)
    {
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

void Voice::renderFadeIn (float step, int n)
{
    int i = 0;
    for (; i < n && fadeInGain < 1.0f; ++i)
    {
        fadeInGain = juce::jmin (fadeInGain + step, 1.0f);
        fadeValues[static_cast<size_t> (i)] = fadeInGain;
    }
    std::fill (fadeValues.begin() + i, fadeValues.begin() + n, fadeInGain);
}

void Voice::shapeFilterInput (const SampleFactors& factors, int n)
{
    float* left = filterBufferL.data();
    float* right = filterBufferR.data();
    const float* fade = fadeValues.data();

    juce::FloatVectorOperations::multiply (left, fade, n);
    juce::FloatVectorOperations::multiply (right, fade, n);

    // Each source is worked out for a stretch of samples first and then added: the additions run without calls
    // between them.
    constexpr int stretch = 64;
    float values[stretch] {}; // the sine reads whole groups of four

    if (factors.subLevel > 0.0f)
    {
        for (int start = 0; start < n; start += stretch)
        {
            const int count = std::min (stretch, n - start);
            for (int i = 0; i < count; ++i)
            {
                subPhase += factors.subIncrement;
                if (subPhase >= 1.0f)
                    subPhase -= 1.0f;
                values[i] = subPhase;
            }
            cycle_sine::sinesOfPhasesInPlace (values, count);
            addSource (values, factors.subLevel, fade + start, left + start, right + start, count);
        }
    }

    if (factors.noiseLevel > 0.0f)
    {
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

    if (factors.addDirect)
    {
        juce::FloatVectorOperations::add (filteredL, directBufferL.data(), n);
        juce::FloatVectorOperations::add (filteredR, directBufferR.data(), n);
    }

    if (left != nullptr)
        addSoftClipped (filteredL, gain, left, n);
    if (right != nullptr)
        addSoftClipped (filteredR, gain, right, n);
}

// out[i] += softClip (signal[i] gain[i]); four at a time where SIMD is there, with the scalar
// curve's operations, so every sample comes out the same either way.
void Voice::addSoftClipped (const float* signal, const float* gain, float* out, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 knee = _mm_set1_ps (softClipKnee);
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 signMask = _mm_set1_ps (-0.0f);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_mul_ps (_mm_loadu_ps (signal + i), _mm_loadu_ps (gain + i));
        const __m128 magnitude = _mm_andnot_ps (signMask, x);
        const __m128 excess = _mm_sub_ps (magnitude, knee);
        const __m128 bent = _mm_or_ps (_mm_add_ps (knee, _mm_div_ps (excess, _mm_add_ps (excess, one))), _mm_and_ps (signMask, x));
        const __m128 below = _mm_cmple_ps (magnitude, knee);
        const __m128 clipped = _mm_or_ps (_mm_and_ps (below, x), _mm_andnot_ps (below, bent));
        _mm_storeu_ps (out + i, _mm_add_ps (_mm_loadu_ps (out + i), clipped));
    }
#endif
    for (; i < n; ++i)
        out[i] += softClip (signal[i] * gain[i]);
}
