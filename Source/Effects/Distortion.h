#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Values are the indices of the "fx1_type" choice list.
enum class DistType : int32_t
{
    SoftClip = 0,
    HardClip = 1,
    TubeSat = 2,
    Foldback = 3,
    Bitcrusher = 4
};

// Waveshaper followed by a one-pole tone stage and a dry/wet blend. The tone stage subtracts its low-pass state
// from the shaped signal, so the wet path is high-passed at the tone frequency.
class Distortion
{
public:
    Distortion() = default;

    void prepare (double newSampleRate, int blockSize);
    void reset();

    // Seconds the tone stage's state takes to settle after the input ends.
    static double tailSeconds (float toneHz);

    void setType (DistType newType) { type = newType; }
    void setDrive (float newDrive) { drive = newDrive; }
    void setTone (float hz);
    void setMix (float newMix) { mix = newMix; }
    void setEnabled (bool shouldBeEnabled) { enabled = shouldBeEnabled; }

    // The transfer curve alone, without tone stage or mix.
    float processSample (float x) const;

    // Channels 0 and 1, in place.
    void process (juce::AudioBuffer<float>& buffer);

private:
    void updateTone();

    template <typename Curve>
    void processWith (juce::AudioBuffer<float>& buffer, Curve curve);

    DistType type = DistType::SoftClip;
    float drive = 0.0f;
    float toneHz = 8000.0f;
    float mix = 1.0f;
    bool enabled = true;
    float toneStateL = 0.0f;
    float toneStateR = 0.0f;
    float toneCoef = 0.0f;
    double sampleRate = 44100.0;
};
