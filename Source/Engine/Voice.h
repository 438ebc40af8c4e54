#pragma once

#include "CycleSine.h"
#include "EnvelopeGenerator.h"
#include "Filter.h"
#include "LFO.h"
#include "ModMatrix.h"
#include "OscillatorCoupling.h"
#include "OscillatorPan.h"
#include "SoftClipForm.h"
#include "UnisonVoice.h"

#include <juce_core/juce_core.h>

#include <vector>

// One complete synthesizer voice. Plain data: the VoiceManager drives every member.
class Voice
{
public:
    Voice() = default;

    // Sizes the four render buffers; a voice that is sounding keeps sounding.
    void prepare (double sampleRate, int blockSize);

    // Frees the voice: every part back to silence, no note.
    void reset();

    // What the per-sample pass of one block needs from the block set-up.
    struct SampleFactors
    {
        float gain = 1.0f;           // 1 + the AMP destination
        float envelopeDepth = 0.0f;  // filter envelope depth, clamped
        float baseCutoff = 20.0f;
        float lfoCutoff = 0.0f;      // Hz added by an LFO aimed at the cutoff
        bool modulateAttack = false; // an LFO is moving the amplitude attack
        float attack = 0.01f;
        float fadeInStep = 0.0f;
        float stealFadeStep = 0.0f;
        float subLevel = 0.0f;
        float subIncrement = 0.0f;
        float noiseLevel = 0.0f;
        float noiseCoefficient = 0.0f;
        bool addDirect = false; // a route that adds an oscillator after the filter
    };

    // The per-sample pass, in sweeps with the same arithmetic per sample as one loop: control
    // values and filter input first, then the filters sample by sample, then the output. The
    // voices' sub oscillator phases advance side by side, one voice to a vector lane.
    static void prepareSamples (Voice* const* voices, const SampleFactors* factors, size_t count, int numSamples);
    // The cutoff of each sample of the block, for the manager to step both filters with.
    const float* sampleCutoffs() const noexcept { return cutoffValues.data(); }
    void addOutput (const SampleFactors& factors, float* left, float* right, int numSamples);

    static float softClip (float x) noexcept;
    static constexpr float softClipKnee = 0.72f;

    UnisonVoice osc1, osc2;
    OscillatorPan osc1Pan, osc2Pan;
    OscillatorCoupling coupling;
    Filter filterL, filterR;
    EnvelopeGenerator env1, env2, env3, pitchEnv;
    LFO lfo1, lfo2;
    ModValues modValues {};

    int note = -1;
    float velocity = 0.0f;
    int age = 0;
    bool active = false;
    bool released = false;

    float currentFreq = 0.0f;
    float targetFreq = 0.0f;
    int glideRemaining = 0;
    float glideStep = 0.0f;
    int glideLength = 0;

    std::vector<float> filterBufferL, filterBufferR;
    std::vector<float> directBufferL, directBufferR;

    float subPhase = 0.0f;
    float noiseState = 0.0f;
    float fadeInGain = 0.0f;
    float stealFadeGain = 1.0f;

    bool stealPending = false;
    int pendingNote = -1;
    float pendingVelocity = 0.0f;
    bool pendingGlide = false;
    // A note-off reached the pending note before it could start: it starts released.
    bool pendingReleased = false;
    // The note has been ended for good: its amplitude envelope no longer loops, so its release frees the voice.
    bool finalRelease = false;

    float pitchDrift = 0.0f, pitchDriftRate = 0.0f;
    float tableDrift = 0.0f, tableDriftRate = 0.0f;

    juce::Random random;

private:
    // subValues[0, n) of each voice whose sub is heard: its phase after each sample.
    static void advanceSubPhases (Voice* const* voices, const SampleFactors* factors, size_t count, int n) noexcept;
    static void advanceSubPhaseLanes (Voice* const* voices, const float* increments, size_t count, int n) noexcept;
    void renderControlValues (const SampleFactors& factors, int numSamples);
    static void envelopeToCutoff (float* values, float base, float span, float offset, int numSamples) noexcept;
    void renderFadeIn (float step, int numSamples);
    void addSoftClipped (const float* signal, const float* gain, float* out, int numSamples) const noexcept;
    void shapeFilterInput (const SampleFactors& factors, int numSamples);
    static void addSource (const float* values, float level, const float* fade, float* left, float* right, int n) noexcept;

    // Per-sample values of the block being rendered.
    std::vector<float> cutoffValues, gainValues, fadeValues, subValues;

    cycle_sine::Kernel sines = cycle_sine::fastest();
    WideSoftClipKernel wideSoftClip = wideSoftClipKernel();
};
