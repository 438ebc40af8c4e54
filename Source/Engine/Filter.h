#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "LadderLanes.h"

// Values are the indices of the "filter_type" choice.
enum class FilterType : int
{
    LP12 = 0,
    LP24,
    HP12,
    HP24,
    BP,
    Notch,
    Comb,
    Formant
};

// One mono channel of the voice filter: a gentle pre-shaper, an optional drive stage and one of
// eight filter types. The voice sets the cutoff on every sample, so setters are cheap when the
// value is unchanged and coefficients are only recomputed when a type that needs them runs.
class Filter
{
public:
    struct SVFState
    {
        float ic1eq = 0.0f;
        float ic2eq = 0.0f;
    };

    Filter();

    // Allocates the one-second comb line; call off the audio thread's hot path.
    void prepare (double sampleRate, int blockSize);

    // Silences every stage. Constant time: the comb forgets what it wrote instead of zeroing
    // its whole line, so note starts stay cheap.
    void reset() noexcept;

    void setType (FilterType t) noexcept { type = t; }
    void setCutoff (float hz) noexcept;     // clamped to 20..20000 Hz
    void setResonance (float r) noexcept;   // stored unclamped (non-finite values read as 0)
    void setDrive (float d) noexcept;       // stored unclamped (non-finite values read as 0)
    void setKeyTracking (float) noexcept {} // tracking is applied by the voice
    void setVelTracking (float) noexcept {}

    void updateCoefficients() noexcept;

    float processSample (float x) noexcept;
    void processBlock (float* data, int numSamples) noexcept;

    // numSamples samples through each of `count` filters in place (buffers[k] through *filters[k], with
    // setCutoff (cutoffs[k][i]) before sample i), exactly as setCutoff and processSample calls would give.
    // Filters running the ladder or the 12 dB low-pass share SIMD lanes, up to maxLaneFilters at a time.
    static void processBlocks (Filter* const* filters, float* const* buffers, const float* const* cutoffs, int count,
                               int numSamples) noexcept;
    static constexpr int maxLaneFilters = 32;

    // The ladders' lane kernel: the widest the processor runs, unless a test asks for the SSE2 one. A group of
    // filters stepped together uses its first filter's choice.
    void useWideLanes (bool wide) noexcept
    {
        wideLadder = wide ? wideLadderKernel() : nullptr;
        wideShape = wide ? wideShapeKernel() : nullptr;
        wideTangents = wide ? wideTangentKernel() : nullptr;
    }

    float softClip (float x) const noexcept;
    float applySVF (float x, SVFState& s, bool lowpass) const noexcept;
    float applyLadder (float x) noexcept;
    float applyComb (float x) noexcept;
    float applyFormant (float x) noexcept;

private:
    struct SVFCoefficients
    {
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    };

    struct SVFOutputs
    {
        float band, low;
    };

    static SVFOutputs stepSVF (float input, SVFState& s, const SVFCoefficients& c) noexcept;
    float shapeInput (float x) const noexcept;
    void shapeInputs (const float* input, float* shaped, int numSamples) const noexcept;
    void processWithCutoffs (float* data, const float* cutoffs, int numSamples) noexcept;
    static void processLadderLanes (Filter* const* filters, float* const* buffers, const float* const* cutoffs,
                                    int count, int numSamples) noexcept;
    static void processLowpassLanes (Filter* const* filters, float* const* buffers, const float* const* cutoffs,
                                     int count, int numSamples) noexcept;
    static void findTwins (Filter* const* filters, const float* const* cutoffs, int count, bool* twins) noexcept;
    bool derivesCutoffsLike (const Filter& other) const noexcept;
    void takeCutoffStateFrom (const Filter& other) noexcept;
    // The ladder's per-sample inputs for one lane, at most one kernel pass long: the shaped input and the
    // coefficient for each sample's cutoff.
    void prepareLadderInputs (const float* input, const float* cutoffs, int numSamples, float* shaped,
                              float* gains) noexcept;
    bool holdsCutoff (const float* cutoffs, int numSamples) const noexcept;
    void cutoffTangents (const float* cutoffs, float* tangents, int numSamples) noexcept;
    void ladderGains (const float* cutoffs, float* gains, int numSamples) noexcept;
    void svfCoefficients (const float* cutoffs, float* a1, float* a2, float* a3, int stride, int numSamples) noexcept;
    void saturate (SVFState& s) const noexcept;

    void updateResonanceTerms() noexcept;
    void updateCutoffCoefficients() noexcept;
    void updateSVFCoefficients() noexcept;
    void updateFormantCoefficients() noexcept;
    void updateCombDelay() noexcept;

    // The ladder needs only g and its own coefficient; the state-variable types also the three of `svf`, which
    // follow on demand.
    void ensureLadderCoefficient() noexcept
    {
        if (cutoffCoefficientsDirty)
            updateCutoffCoefficients();
    }

    void ensureCutoffCoefficients() noexcept
    {
        ensureLadderCoefficient();
        if (svfCoefficientsDirty)
            updateSVFCoefficients();
    }

    SVFState stage1, stage2;
    std::array<float, 4> ladder {};
    std::vector<float> combBuffer;
    int32_t combWritePos = 0;
    std::array<SVFState, 3> formantStates {};

    WideLadderKernel wideLadder = nullptr;
    WideShapeKernel wideShape = nullptr;
    WideTangentKernel wideTangents = nullptr;
    FilterType type = FilterType::LP24;
    double sampleRate = 44100.0;
    float cutoff = 5000.0f;
    float resonance = 0.0f;
    float drive = 0.0f;

    float g = 0.0f;
    float k = 0.0f;
    SVFCoefficients svf;
    float ladderG = 0.0f;

    // Derived from resonance or the sample rate only, so kept out of the per-sample cutoff path.
    float q = 1.0f;
    float ladderFeedback = 0.0f;  // 3.9 (1 - q)
    float ladderOutputGain = 1.0f; // 1 + 0.5 (1 - q)
    float saturation1 = 0.0f;     // 0.35 s, s = (resonance - 0.45) 0.55
    float saturation2 = 0.0f;     // 0.18 s
    bool saturating = false;      // resonance > 0.45
    float combFeedback = 0.0f;    // resonance kept inside the comb's stable range
    float driveFactor = 1.0f;     // d = 60 drive + 1
    float driveNumerator = 1.0f;  // d + pi
    float coefficientCutoffLimit = 0.49f * 44100.0f;
    std::array<SVFCoefficients, 3> formantCoefficients;

    int32_t combDelay = 1;
    int32_t combWritten = 0; // samples written since the last reset, at most the line length
    bool coefficientsReady = false; // all coefficients stay 0 until the first prepare or setter
    bool cutoffCoefficientsDirty = false; // g and ladderG
    bool svfCoefficientsDirty = false;
    bool combDelayDirty = true;
};
