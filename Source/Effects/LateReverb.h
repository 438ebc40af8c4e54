#pragma once

#include "AllpassFilter.h"
#include "Nested.h"
#include "SineModulation.h"
#include "Wrap.h"
#include "ZarvoDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The diffuse tail: two allpass tanks cross-coupled in a figure eight through a low-pass and the recirculation
// gain `decay`. The wraps and nested allpasses point at sibling members, so the object is never copied or moved;
// it lives behind the reverb's owning pointer.
class LateReverb
{
public:
    explicit LateReverb (int sampleRate);

    LateReverb (const LateReverb&) = delete;
    LateReverb& operator= (const LateReverb&) = delete;

    // `time` is the reverb's running time in seconds; it drives the slow modulation of one allpass per tank.
    void process (float time, float inL, float inR);

    // Silence in every line and filter, without allocating.
    void clear();

    float outL = 0.0f;
    float outR = 0.0f;
    float decay = 0.7f;

private:
    // Members are declared in construction order: every wrap and nested allpass refers to members before it.
    AllpassFilter apL1, apL2, apL3, apL4;
    Wrap wrapL;
    Nested nestL1, nestL2;
    ZarvoDelay dL1, dL2, dL3, dL4;
    // Single-threaded filters: their reset takes no lock on the audio thread.
    juce::SingleThreadedIIRFilter lpL;

    AllpassFilter apR1, apR2, apR3, apR4;
    Wrap wrapR;
    Nested nestR1, nestR2;
    ZarvoDelay dR1, dR2, dR3, dR4;
    juce::SingleThreadedIIRFilter lpR;

    // The slow sines of apL3 and apR3.
    SineModulation modulationL, modulationR;
};
