#pragma once

#include "ZarvoDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The reverb's first discrete echoes: six taps per side from a mono mix of the input, plus the other side's taps
// carried across 0.8 ms later through a low-pass. Built by the reverb at its current rate; never copied.
class EarlyReflections
{
public:
    static constexpr int tapCount = 6;

    explicit EarlyReflections (int sampleRate);

    EarlyReflections (const EarlyReflections&) = delete;
    EarlyReflections& operator= (const EarlyReflections&) = delete;

    void process (float inL, float inR);

    // Silence in every line and filter, without allocating.
    void clear();

    float outL = 0.0f;
    float outR = 0.0f;

private:
    using TapDistances = std::array<int, tapCount>;

    static float tapSum (const ZarvoDelay& line, const TapDistances& distances, const std::array<double, tapCount>& gains);

    ZarvoDelay tapsL;
    ZarvoDelay tapsR;
    // Single-threaded filters: their reset takes no lock on the audio thread.
    juce::SingleThreadedIIRFilter crossFilterL;
    juce::SingleThreadedIIRFilter crossFilterR;
    ZarvoDelay crossDelayL;
    ZarvoDelay crossDelayR;
    // Tap times turned into samples once, at construction.
    TapDistances tapDistancesL {};
    TapDistances tapDistancesR {};
};
