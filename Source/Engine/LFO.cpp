#include "LFO.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

void LFO::skipSamples (int count) noexcept
{
    // Smooth random glides on every sample, so it takes its samples one at a time.
    if (shape == LFOShape::SmoothRand)
    {
        for (int i = 0; i < count; ++i)
            skipSample();
        return;
    }

    int done = 0;
    while (done < count && running)
    {
        const int jumped = jumpWithinBinade (count - done);
        if (jumped == 0)
        {
            advancePhase();
            ++done;
        }
        done += jumped;
    }

    // The counter holds whole numbers; adding 1 stops changing it at 2^24.
    if (fadeSamples > 0.0f)
        fadeCounter = static_cast<float> (std::min (static_cast<double> (fadeCounter) + done, 16777216.0));
}

// While the phase stays below the next power of two every addition of the increment rounds to the
// same step on the same grid, so those additions can be taken at once with exactly the result of
// one at a time. Wraps, and phases outside the cycle, are left to single steps. Returns how many
// additions were taken.
int LFO::jumpWithinBinade (int maxSteps) noexcept
{
    const bool inCycle = phase >= std::numeric_limits<float>::min() && phase < 1.0f;
    if (maxSteps < 2 || ! inCycle || ! (phaseIncrement > 0.0f))
        return 0;

    int exponent = 0;
    std::frexp (phase, &exponent);
    const float top = std::ldexp (1.0f, exponent);

    // Both differences are exact. A tie rounds to even, which can make the first step differ from
    // the rest; once two steps agree every later one does.
    const float next = phase + phaseIncrement;
    const float step = next - phase;
    if (! (next < top) || (next + phaseIncrement) - next != step)
        return 0;

    if (step == 0.0f)
        return maxSteps; // too small an increment to move this phase at all

    const double stepsBelowTop = std::ceil ((static_cast<double> (top) - phase) / step) - 1.0;
    const int steps = static_cast<int> (std::min (stepsBelowTop, static_cast<double> (maxSteps)));
    phase += static_cast<float> (steps) * step;
    return steps;
}

float LFO::processBlock (int numSamples) noexcept
{
    skipSamples (numSamples - 1);
    return getNextSample();
}
