#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The whole output's fade when all sound is switched off: down to silence over a few milliseconds, where the owner
// clears what the effects hold, then back up. Neither the cut tails nor a note struck meanwhile click. Audio thread.
class SoundOffFade
{
public:
    static constexpr double fadeSeconds = 0.003; // as long as a stolen voice's fade

    void prepare (double sampleRate);
    // No fade: the output passes untouched.
    void reset();
    // Starts the fall to silence, from wherever the gain is.
    void start();

    // Samples until silence while falling, 0 otherwise. The owner ends a slice there.
    int samplesToSilence() const noexcept { return falling ? fallRemaining : 0; }

    // Applies the fade to the slice's channels and moves it on; true when the slice ends in silence, which is
    // where the owner clears the effects.
    bool process (juce::AudioBuffer<float>& slice);

private:
    void fall (float* const* channels, int numChannels, int numSamples);
    void rise (float* const* channels, int numChannels, int numSamples);

    int length = 1;
    bool falling = false;
    int fallRemaining = 0;
    int riseDone = 0; // samples of the rise behind us; `length` when there is no fade
};
