#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

enum class PhaseMode : int32_t
{
    Free = 0,
    Fixed = 1,
    Random = 2
};

enum class WTMode : int32_t
{
    Single = 0,
    Morph = 1,
    Scan = 2
};

// Plays one wavetable at one frequency: linear interpolation between samples and between adjacent frames, four
// sub-samples per output sample averaged, a level and an equal-power pan. Audio thread only.
class WavetableOscillator
{
public:
    WavetableOscillator() = default;

    void prepare (double newSampleRate, int blockSize);
    void reset();

    void setFrequency (float hz);
    void setTableIndex (int index);
    void setTableData (const float* data) { tableData = data; }
    void setPosition (float p);
    void setLevel (float g) { level = g; }
    void setPhaseMode (PhaseMode m) { phaseMode = m; }
    void setWTMode (WTMode m) { wtMode = m; }
    void setPhase (float cycles) { phaseOffset = cycles; }
    void setCoarse (int) {}
    void setFine (float) {}
    void setPan (float pan);

    void triggerNote();

    // One bilinear read of the table at a frame position 0..255 and a phase 0..1; 0 without a table.
    float interpolateSample (float framePos, float readPhase) const;

    // Overwrites numSamples samples of both outputs.
    void process (float* left, float* right, int numSamples);

    // How a synced restart's jump is rendered: band-limited, or as it falls (for comparison).
    enum class SyncRestart
    {
        BandLimited,
        Naive
    };

    // Hard sync: the phase starts again whenever a master phase (running from masterPhase by masterIncrement per
    // sub-sample) completes a cycle. Writes each output sample's sum of four sub-sample reads into sums, without
    // level or pan, and returns the master's phase after the block.
    float renderSynced (float* sums, int numSamples, float masterPhase, float masterIncrement,
                        SyncRestart restart = SyncRestart::BandLimited);

    // Two frames of a table and the weight of the second: where one read takes place.
    struct FramePair
    {
        const float* a = nullptr;
        const float* b = nullptr;
        float weight = 0.0f;
    };

    // What pushes a phase-modulated read: a modulator's frames (none: no push) and its phase step per sub-sample.
    struct PhaseModulator
    {
        FramePair frames;
        float increment = 0.0f;
        bool present = false;
    };

    // Phase modulation: each read of the table is pushed by index / 2 pi x the modulator's value, the index moving
    // from indexFrom to indexTo across the block (radians). Writes sums as renderSynced does; modulatorPhase runs on.
    void renderPhaseModulated (float* sums, int numSamples, const PhaseModulator& modulator, float& modulatorPhase,
                               float indexFrom, float indexTo);

    // The frames a read takes now, without moving a scan on.
    FramePair currentFrames() const noexcept;

    static float readPair (const FramePair& frames, float readPhase) noexcept;

private:
    friend class UnisonVoice;

    FramePair framesAt (float framePos) const noexcept;
    FramePair nextFrames (float scanStep) noexcept;

    // Adds gain x the output into both channels; the unison voice's render path on targets without SIMD, and for
    // work too small to be worth a shared frame.
    void processAdding (float* left, float* right, int numSamples, float gain);

    template <bool adding>
    void render (float* left, float* right, int numSamples, float gain);

    template <bool scan, bool twoFrames, bool adding>
    void renderSamples (float* left, float* right, int numSamples, float gain);

    float scanIncrement() const;

    double sampleRate = 44100.0;
    float frequency = 440.0f;
    float position = 0.0f;
    float level = 1.0f;
    float gainL = 1.0f;
    float gainR = 1.0f;
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    float phaseOffset = 0.0f;
    int32_t tableIndex = 0;
    PhaseMode phaseMode = PhaseMode::Free;
    WTMode wtMode = WTMode::Single;
    float scanPosition = 0.0f;
    const float* tableData = nullptr;
    std::array<float, 2> syncCarry {}; // a synced restart's corrections owed to the next block's first samples

    // Random start phases come from the oscillator's own generator: the shared system generator is also used by
    // the framework on the message thread.
    juce::Random phaseRandom;
};
