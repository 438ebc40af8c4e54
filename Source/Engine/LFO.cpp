#include "LFO.h"

#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float smoothRandStep = 0.01f;
constexpr int numSyncDivisions = 6;

int syncIndexFor (float division) noexcept
{
    // Written so that NaN selects the first entry.
    if (! (division >= 1.0f))
        return 0;

    return division < static_cast<float> (numSyncDivisions - 1) ? static_cast<int> (division)
                                                                  : numSyncDivisions - 1;
}

float finiteOrZero (float v) noexcept
{
    return std::isfinite (v) ? v : 0.0f;
}
} // namespace

void LFO::prepare (double newSampleRate)
{
    if (newSampleRate > 0.0 && std::isfinite (newSampleRate))
        sampleRate = newSampleRate;

    setFadeIn (fadeIn);
    updatePhaseInc();
}

void LFO::setIncrement (float frequency) noexcept
{
    // A non-finite rate or tempo must not poison the phase.
    phaseIncrement = finiteOrZero (frequency / static_cast<float> (sampleRate));
}

void LFO::updatePhaseInc() noexcept
{
    if (tempoSync)
        setIncrement (static_cast<float> (hostBPM / 60.0 / syncBeats[syncIndexFor (syncDivision)]));
    else
        setIncrement (rate);
}

void LFO::reset() noexcept
{
    phase = phaseOffset;
    fadeCounter = 0.0f;
    clearSmoothRand();
}

void LFO::setTempoSync (bool shouldSync) noexcept
{
    tempoSync = shouldSync;
    updatePhaseInc();
}

void LFO::setSyncDivision (float division) noexcept
{
    syncDivision = division;
    updatePhaseInc();
}

void LFO::setHostBPM (double bpm) noexcept
{
    hostBPM = bpm;
    updatePhaseInc();
}

void LFO::setRate (float hz) noexcept
{
    rate = hz;

    if (! tempoSync)
        setIncrement (hz);
}

void LFO::setPhaseOffset (float degrees) noexcept
{
    phaseOffset = finiteOrZero (degrees / 360.0f);
}

void LFO::setFadeIn (float seconds) noexcept
{
    fadeIn = seconds;
    fadeSamples = static_cast<float> (sampleRate) * seconds;
}

void LFO::noteOn() noexcept
{
    if (triggerMode == static_cast<int32_t> (LFOTriggerMode::Retrig)
        || triggerMode == static_cast<int32_t> (LFOTriggerMode::OneShot))
    {
        phase = phaseOffset;
        clearSmoothRand();
    }

    fadeCounter = 0.0f;
    running = true;
}

float LFO::shapeValue() noexcept
{
    switch (shape)
    {
        case LFOShape::Sine:       return std::sin (twoPi * phase);
        case LFOShape::Tri:        return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
        case LFOShape::Saw:        return 2.0f * phase - 1.0f;
        case LFOShape::Ramp:       return 1.0f - 2.0f * phase;
        case LFOShape::Square:     return phase < 0.5f ? 1.0f : -1.0f;
        case LFOShape::SampleHold: return sampleHoldValue;
        case LFOShape::SmoothRand:
            smoothValue += (smoothTarget - smoothValue) * smoothRandStep;
            return smoothValue;
        default:                   return 0.0f;
    }
}

void LFO::advancePhase() noexcept
{
    phase += phaseIncrement;

    if (phase >= 1.0f)
    {
        phase -= 1.0f;

        if (shape == LFOShape::SmoothRand)
            smoothTarget = 2.0f * random.nextFloat() - 1.0f;
        else if (shape == LFOShape::SampleHold)
            sampleHoldValue = 2.0f * random.nextFloat() - 1.0f;

        if (triggerMode == static_cast<int32_t> (LFOTriggerMode::OneShot))
            running = false;
    }

    // Only out-of-range rates or offsets get here (more than a cycle per sample, or negative).
    if (! (phase >= 0.0f && phase < 1.0f))
        phase -= std::floor (phase);
}

float LFO::nextFadeGain() noexcept
{
    if (! (fadeSamples > 0.0f))
        return 1.0f;

    const float f = juce::jlimit (0.0f, 1.0f, fadeCounter / fadeSamples);
    fadeCounter += 1.0f;
    return f;
}

float LFO::getNextSample() noexcept
{
    if (! running)
        return 0.0f;

    const float value = shapeValue();
    advancePhase();
    return value * nextFadeGain();
}

void LFO::skipSample() noexcept
{
    // Same state change as getNextSample without computing a value nobody reads.
    if (! running)
        return;

    if (shape == LFOShape::SmoothRand)
        shapeValue();

    advancePhase();

    if (fadeSamples > 0.0f)
        fadeCounter += 1.0f;
}

float LFO::processBlock (int numSamples) noexcept
{
    for (int i = 1; i < numSamples; ++i)
        skipSample();

    return getNextSample();
}
