#pragma once

#include <juce_core/juce_core.h>

// Values are the indices of the "lfo1_shape" / "lfo2_shape" choices.
enum class LFOShape : int
{
    Sine = 0,
    Tri,
    Saw,
    Ramp,
    Square,
    SampleHold,
    SmoothRand
};

// Values are the indices of the "lfo1_trigger" / "lfo2_trigger" choices.
enum class LFOTriggerMode : int
{
    Free = 0,
    Retrig,
    OneShot
};

// Per-voice low-frequency oscillator. Its output does not include the depth: the voice reads the
// depth back and applies it where the value is routed.
class LFO
{
public:
    // Beats per cycle for each tempo-sync selector index.
    static constexpr double syncBeats[] { 4.0, 2.0, 1.0, 0.5, 0.25, 0.125 };

    LFO() = default;

    void prepare (double sampleRate);
    void updatePhaseInc() noexcept;
    void reset() noexcept;

    void setShape (LFOShape s) noexcept { shape = s; }
    void setDepth (float d) noexcept { depth = d; }
    void setTriggerMode (int mode) noexcept { triggerMode = mode; }
    void setTempoSync (bool shouldSync) noexcept;
    void setSyncDivision (float division) noexcept;
    void setHostBPM (double bpm) noexcept;
    void setRate (float hz) noexcept;
    void setPhaseOffset (float degrees) noexcept;
    void setFadeIn (float seconds) noexcept;

    float getDepth() const noexcept { return depth; }

    void noteOn() noexcept;
    float getNextSample() noexcept;

    // Advances numSamples samples (at least one) and returns the value of the last.
    float processBlock (int numSamples) noexcept;

private:
    float shapeValue() noexcept;
    void advancePhase() noexcept;
    float nextFadeGain() noexcept;
    void skipSample() noexcept;
    void skipSamples (int count) noexcept;
    int jumpWithinBinade (int maxSteps) noexcept;
    void setIncrement (float frequency) noexcept;
    void clearSmoothRand() noexcept { smoothValue = smoothTarget = 0.0f; }

    double sampleRate = 44100.0;
    float rate = 1.0f;
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    float phaseOffset = 0.0f;
    float depth = 0.5f;
    float fadeIn = 0.0f;
    float fadeCounter = 0.0f;
    float fadeSamples = 0.0f;
    LFOShape shape = LFOShape::Sine;
    bool tempoSync = false;
    float syncDivision = 0.5f;
    int32_t triggerMode = static_cast<int32_t> (LFOTriggerMode::Free);
    bool running = true;
    double hostBPM = 120.0;
    float sampleHoldValue = 0.0f;
    float smoothValue = 0.0f;
    float smoothTarget = 0.0f;

    // Owned by this LFO so the audio thread never shares a generator with other threads.
    juce::Random random;
};
