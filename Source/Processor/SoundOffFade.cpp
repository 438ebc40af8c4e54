/*
 * A linear gain ramp in steps of 1/length. While falling, fallRemaining counts down and the gain
 * is fallRemaining/length; once silent, riseDone counts back up to length. start() begins the fall
 * at riseDone, so a fall started mid-rise starts from the gain the rise had reached.
 */
#include "SoundOffFade.h"

#include <cmath>

void SoundOffFade::prepare (double sampleRate)
{
    // Example: 44100 Hz × 0.003 s = 132.3, rounded up to 133 samples. The minimum of 1 keeps the
    // step from dividing by zero.
    length = juce::jmax (1, static_cast<int> (std::ceil (sampleRate * fadeSeconds)));
    reset();
}

void SoundOffFade::reset()
{
    falling = false;
    fallRemaining = 0;
    riseDone = length;
}

void SoundOffFade::start()
{
    if (! falling)
        fallRemaining = riseDone;
    falling = true;
}

bool SoundOffFade::process (juce::AudioBuffer<float>& slice)
{
    const int numSamples = slice.getNumSamples();
    if (falling)
    {
        fall (slice.getArrayOfWritePointers(), slice.getNumChannels(), numSamples);
        // fall() walks the whole slice, so any samples past the silence point are multiplied by
        // zero; the owner ending slices at samplesToSilence() keeps that tail empty.
        if (fallRemaining > 0)
            return false;
        falling = false;
        // The rise begins with the next slice, not this one.
        riseDone = 0;
        return true;
    }
    if (riseDone < length)
        rise (slice.getArrayOfWritePointers(), slice.getNumChannels(), numSamples);
    return false;
}

void SoundOffFade::fall (float* const* channels, int numChannels, int numSamples)
{
    const float step = 1.0f / static_cast<float> (length);
    for (int i = 0; i < numSamples; ++i)
    {
        fallRemaining = juce::jmax (0, fallRemaining - 1);
        const float gain = static_cast<float> (fallRemaining) * step;
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= gain;
    }
}

void SoundOffFade::rise (float* const* channels, int numChannels, int numSamples)
{
    const float step = 1.0f / static_cast<float> (length);
    for (int i = 0; i < numSamples && riseDone < length; ++i)
    {
        ++riseDone;
        const float gain = static_cast<float> (riseDone) * step;
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= gain;
    }
}
