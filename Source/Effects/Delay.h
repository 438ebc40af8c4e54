#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Values are the indices of the "fx3_type" choice list.
enum class DelayType : int32_t
{
    Mono = 0,
    PingPong = 1,
    Stereo = 2
};

// Echo with mono, ping-pong and stereo routing, a free or tempo-synced time, feedback and a dry/wet mix.
// The lines have a fixed length whatever the sample rate.
class Delay
{
public:
    static constexpr int lineLength = 192000;
    static constexpr float maxDelaySamples = static_cast<float> (lineLength - 1);

    Delay() = default;

    void prepare (double newSampleRate, int blockSize);
    void reset();

    void setType (DelayType newType) { type = newType; }
    void setMix (float newMix) { mix = newMix; }
    void setFeedback (float f);
    static float limitFeedback (float f) { return f > 0.0f ? std::min (f, 0.98f) : 0.0f; }
    void setDamping (float d) { damping = d; }
    void setEnabled (bool shouldBeEnabled) { enabled = shouldBeEnabled; }
    void setTimeMs (float ms);
    // `syncOn` is accepted for the caller's symmetry and not used. A tempo that is not a positive finite number
    // keeps the current delay time.
    void setTempoSync (bool syncOn, double bpm, float timeMs);
    // The note length the time knob selects when synced, in seconds at this tempo.
    static float syncedSeconds (double bpm, float timeMs);

    // Seconds the echoes ring on after the input ends, for a delay time in seconds.
    static double tailSeconds (double delaySeconds, float feedback, double sampleRate);

    // Linear-interpolated read `delay` samples behind the write position (1..lineLength - 1).
    float readAt (const std::vector<float>& line, float delay) const;

    // Channels 0 and 1, in place.
    void process (juce::AudioBuffer<float>& buffer);

private:
    void processMono (float* left, float* right, int numSamples, float g);
    void processTwoLines (float* left, float* right, int numSamples, float g, float delayR, bool pingPong);
    void advance() { writePos = writePos + 1 == lineLength ? 0 : writePos + 1; }

    DelayType type = DelayType::PingPong;
    float delaySamples = 0.0f;
    float feedback = 0.4f;
    float damping = 0.0f;
    float mix = 0.3f;
    bool enabled = true;
    double sampleRate = 44100.0;
    std::vector<float> bufferL, bufferR;
    int writePos = 0;
    float dampStateL = 0.0f;
    float dampStateR = 0.0f;
};
