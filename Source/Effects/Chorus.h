#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// Values are the indices of the "fx2_type" choice list.
enum class ModFXType : int32_t
{
    Chorus = 0,
    Ensemble = 1,
    Flanger = 2,
    Phaser = 3
};

// One sine LFO driving either a modulated stereo delay (chorus, ensemble, flanger; the two sides move in
// opposite directions) or a chain of four first-order all-pass stages per side (phaser).
class Chorus
{
public:
    static constexpr int lineLength = 8192;

    Chorus() = default;

    void prepare (double newSampleRate, int blockSize);
    void reset();

    void setType (ModFXType newType) { type = newType; }
    void setRate (float hz);
    void setDepth (float newDepth) { depth = newDepth; }
    void setFeedback (float f);
    static float limitFeedback (float f) { return f > 0.0f ? std::min (f, 0.98f) : 0.0f; }

    // Seconds the effect rings on after its input ends with these settings.
    static double tailSeconds (ModFXType type, float depth, float feedback, double sampleRate);
    void setMix (float newMix) { mix = newMix; }
    void setEnabled (bool shouldBeEnabled) { enabled = shouldBeEnabled; }

    // Linear-interpolated read `delaySamples` behind the write position (1..lineLength - 2).
    float readDelay (const std::vector<float>& line, float delaySamples) const;

    // Channels 0 and 1, in place.
    void process (juce::AudioBuffer<float>& buffer);

private:
    void updateLFORate();
    static constexpr int lfoStretch = 64; // a multiple of four: the sines are worked out four at a time
    void renderLfo (float* values, int count);
    void processDelay (float* left, float* right, int numSamples);
    void processPhaser (float* left, float* right, int numSamples);

    ModFXType type = ModFXType::Chorus;
    float rate = 0.5f;
    float depth = 0.5f;
    float feedback = 0.0f;
    float mix = 0.5f;
    bool enabled = true;
    double sampleRate = 44100.0;
    std::vector<float> bufferL, bufferR;
    int writePos = 0;
    // Double, so that slow rates at high sample rates still advance the phase.
    double lfoPhase = 0.0;
    double lfoIncrement = 0.0;
    // Each phaser stage's previous input and previous output.
    std::array<float, 4> phaserStateL {};
    std::array<float, 4> phaserStateR {};
    std::array<float, 4> phaserOutputL {};
    std::array<float, 4> phaserOutputR {};
};
