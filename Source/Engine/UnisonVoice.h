#pragma once

#include "OscillatorLanes.h"
#include "WavetableOscillator.h"

#include <array>
#include <utility>
#include <vector>

// One oscillator of a synth voice as the user sees it: up to eight wavetable oscillators on the same table,
// spread in pitch by the detune and across the stereo field by the width, each with a slow random drift of
// pitch and level. Audio thread only, apart from construction and prepare.
class UnisonVoice
{
public:
    static constexpr int maxVoices = 8;

    struct MicroModState
    {
        float phase = 0.0f;
        float increment = 0.0f;
        float pitchDepthCents = 1.0f;
        float ampDepth = 0.01f;
    };

    UnisonVoice();

    void prepare (double newSampleRate, int blockSize);
    void initMicroMod();
    void reset();

    void setFrequency (float hz);
    void setNumVoices (int n);
    void setDetune (float d);
    void setWidth (float w);
    void applyDetuneAndPan();

    void setTableIndex (int index);
    // A table no import rewrites while it plays (a generated one) may be read a vector at a time; any
    // other is read one relaxed atomic sample at a time.
    void setTableData (const float* data, bool rewrittenWhilePlaying = true);
    void setPosition (float p);
    void setLevel (float g);
    void setPhaseMode (PhaseMode m);
    void setWTMode (WTMode m);

    void triggerNote();

    // Overwrites numSamples samples of both outputs with the active oscillators' sum.
    void process (float* left, float* right, int numSamples);

    // The active oscillators' phases, for a stack that follows this one (Sync) to start its block from.
    std::array<float, maxVoices> oscillatorPhases() const noexcept;

    // process() with every oscillator hard-synced to the oscillator of `master` that followedVoice names: its
    // phase restarts whenever that one completes a cycle. masterPhases are the master's phases at the start of
    // the block; the master must have set its frequencies for the block (it has rendered it).
    void processSynced (float* left, float* right, int numSamples, const UnisonVoice& master,
                        const std::array<float, maxVoices>& masterPhases);

    // The oscillator of a master stack of masterCount that oscillator `slave` of a stack of slaveCount follows:
    // the one nearest its own place across the spread.
    static int followedVoice (int slave, int slaveCount, int masterCount) noexcept;

    // process() with every oscillator phase-modulated by a modulator of its own on `modulator`'s table and frame,
    // running at the oscillator's frequency x ratio, with an index moving from indexFrom to indexTo (radians).
    void processModulated (float* left, float* right, int numSamples, const UnisonVoice& modulator, float ratio,
                           float indexFrom, float indexTo);

    // One stack's outputs, for processing many stacks together.
    struct Target
    {
        UnisonVoice* stack;
        float* left;
        float* right;
    };

    // process() for each target. Stacks that are one scanning oscillator (a voice's lone Scan oscillator) on the
    // same table at the same scan rate share the lane kernels four at a time, as the oscillators of one stack do;
    // each gets exactly what process() would have given it.
    static void processAll (const Target* targets, int count, int numSamples);

    // The lane kernels used; the quickest set on this processor unless set otherwise (tests compare the sets).
    void useLanes (const OscillatorLanes& kernels) { lanes = &kernels; }

private:
    std::array<float, maxVoices> startBlock (float* left, float* right, int numSamples);
    void render (float* left, float* right, int numSamples, const float* gains);
    bool scansAlone() const;
    bool scansLike (const UnisonVoice& other) const;
    static void renderScanningTogether (const Target* targets, const std::array<float, maxVoices>* gains, int count,
                                        int numSamples);

    void addSums (int oscillator, const float* sums, const float* gains, float* left, float* right,
                  int numSamples) const noexcept;

    void applySpreadFrequencies();
    void applySpreadPans();
    void updateSpreadRatios();

    bool usesSharedFrame (int numSamples) const;
    void buildSharedFrame (int numSamples);
    std::pair<int, int> samplesRead (int numSamples) const;
    void renderFromSharedFrame (float* left, float* right, int numSamples, const float* gains);
    bool usesScanLanes() const;
    void renderScanLanes (float* left, float* right, int numSamples, const float* gains);
    void outputGains (int first, int count, const float* gains, float* gainsL, float* gainsR) const;
    OscillatorLanes::Gains oscillatorGains (int first, int count, const float* gains) const;

    std::array<WavetableOscillator, maxVoices> oscillators;
    int numVoices = 1;
    float baseFrequency = 440.0f;
    float detune = 0.0f;
    float width = 1.0f;
    double sampleRate = 44100.0;
    std::array<float, maxVoices> voiceFrequencies {};
    std::array<MicroModState, maxVoices> microMod {};
    juce::Random random;

    // Each oscillator's FM modulator phase; every note starts them at 0.
    std::array<float, maxVoices> modulatorPhases {};

    // Frequency ratio of each oscillator to the base frequency, kept while count and detune stay the same.
    std::array<float, maxVoices> spreadRatios {};

    // The oscillators of a stack read the same frame pair, so in Single and Morph mode the pair is mixed once per
    // block into one cycle (with its first sample repeated at the end) that every oscillator then reads.
    std::vector<float> sharedFrame;
    const float* sharedFrameHolds = nullptr; // the table frame sharedFrame holds whole and unmixed, if any
    bool tableRewrittenWhilePlaying = true;
    std::vector<float> laneScratch;
    int scratchCapacity = 0;
    const OscillatorLanes* lanes = nullptr;
};
