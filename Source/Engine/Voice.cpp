#include "Voice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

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
    constexpr float knee = 0.72f;
    const float magnitude = std::abs (x);
    if (magnitude <= knee)
        return x;
    const float excess = magnitude - knee;
    return std::copysign (knee + excess / (excess + 1.0f), x);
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
    const float cutoffSpan = factors.envelopeDepth * (factors.baseCutoff - 20.0f);
    float amp = 0.0f, filterEnv = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        amp = env2.getNextSample();
        filterEnv = env1.getNextSample();
        // Setting it after every sample would store the same value again.
        if (i == 0 && factors.modulateAttack)
            env2.setAttack (factors.attack);

        cutoffValues[k] = juce::jlimit (20.0f, 20000.0f, factors.baseCutoff + filterEnv * cutoffSpan + factors.lfoCutoff);

        if (fadeInGain < 1.0f)
            fadeInGain = juce::jmin (fadeInGain + factors.fadeInStep, 1.0f);
        fadeValues[k] = fadeInGain;

        if (stealPending && stealFadeGain > 0.0f)
            stealFadeGain = juce::jmax (stealFadeGain - factors.stealFadeStep, 0.0f);
        gainValues[k] = amp * factors.gain * stealFadeGain;
    }

    modValues.sources[static_cast<size_t> (ModSource::Env1)] = filterEnv;
    modValues.sources[static_cast<size_t> (ModSource::Env2)] = amp;
}

void Voice::shapeFilterInput (const SampleFactors& factors, int n)
{
    float* left = filterBufferL.data();
    float* right = filterBufferR.data();
    const float* fade = fadeValues.data();

    juce::FloatVectorOperations::multiply (left, fade, n);
    juce::FloatVectorOperations::multiply (right, fade, n);

    if (factors.subLevel > 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            subPhase += factors.subIncrement;
            if (subPhase >= 1.0f)
                subPhase -= 1.0f;
            const float sub = std::sin (6.2831855f * subPhase) * factors.subLevel * fade[i];
            left[i] += sub;
            right[i] += sub;
        }
    }

    if (factors.noiseLevel > 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            const float r = 2.0f * random.nextFloat() - 1.0f;
            noiseState += (r - noiseState) * factors.noiseCoefficient;
            const float noise = noiseState * factors.noiseLevel * fade[i];
            left[i] += noise;
            right[i] += noise;
        }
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
        for (int i = 0; i < n; ++i)
            left[i] += softClip (filteredL[i] * gain[i]);
    if (right != nullptr)
        for (int i = 0; i < n; ++i)
            right[i] += softClip (gain[i] * filteredR[i]);
}
