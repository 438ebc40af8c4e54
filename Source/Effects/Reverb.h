#pragma once

#include "EarlyReflections.h"
#include "LateReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// Predelay, early reflections and a late tank fed in mono, with a one-pole damping on the late output and a
// dry/wet blend. `prepare` rebuilds both stages at the new rate.
class RQReverb
{
public:
    static constexpr int predelayLength = 9600;
    // Below this mix a block passes untouched and no state moves.
    static constexpr float silentMix = 0.001f;

    RQReverb() = default;

    void prepare (double newSampleRate, int blockSize);
    // Silence in the predelay, both stages and the damping, without allocating.
    void reset();

    void setSize (float s);
    void setDamping (float d) { damping = d; }
    void setMix (float m) { mix = m; }
    void setPredelay (float ms);
    void setWidth (float w) { width = w; }
    void setEnabled (bool shouldBeEnabled) { enabled = shouldBeEnabled; }

    // Seconds the reverb rings on after its input ends at this size and predelay.
    static double tailSeconds (float size, float predelayMs, double sampleRate);

    // In place; a one-channel buffer is both inputs and receives the right output.
    void process (juce::AudioBuffer<float>& buffer);

private:
    static float decayForSize (float s) { return 0.15f + 0.73f * s; }
    void processSamples (float* left, float* right, int numSamples);

    std::unique_ptr<LateReverb> late;
    std::unique_ptr<EarlyReflections> early;
    double sampleRate = 44100.0;
    float size = 0.5f;
    float damping = 0.5f;
    float width = 1.0f;
    float mix = 0.3f;
    bool enabled = true;
    float predelayMs = 0.0f;
    double time = 0.0;
    double invSampleRate = 1.0 / 44100.0;
    float dampStateL = 0.0f;
    float dampStateR = 0.0f;
    std::vector<float> predelayL, predelayR;
    int predelayWritePos = 0;
    int predelaySamples = 0;
};
