#include "Filter.h"

#include "CutoffTan.h"

#include "CpuFeatures.h"
#include "LadderTanh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

const WideLadderKernel* avx2LadderKernel(); // LadderLanesAvx2.cpp
const WideShapeKernel* avx2ShapeKernel();
const WideTangentKernel* avx2TangentKernel();

WideLadderKernel wideLadderKernel()
{
    static const WideLadderKernel kernel =
        cpu_features::runsAvx2() && avx2LadderKernel() != nullptr ? *avx2LadderKernel() : nullptr;
    return kernel;
}

WideShapeKernel wideShapeKernel()
{
    static const WideShapeKernel kernel =
        cpu_features::runsAvx2() && avx2ShapeKernel() != nullptr ? *avx2ShapeKernel() : nullptr;
    return kernel;
}

WideTangentKernel wideTangentKernel()
{
    static const WideTangentKernel kernel =
        cpu_features::runsAvx2() && avx2TangentKernel() != nullptr ? *avx2TangentKernel() : nullptr;
    return kernel;
}

namespace
{
constexpr float pi = 3.1415927f;
constexpr float minCutoff = 20.0f;
constexpr float maxCutoff = 20000.0f;
constexpr float maxResonanceForQ = 0.9999f;
constexpr float saturationThreshold = 0.45f;

// The comb's loop must lose energy on every pass, or a constant input (tables carry DC)
// accumulates without bound.
constexpr float maxCombFeedback = 0.999f;

// Tangent coefficients are taken below this fraction of the sample rate so they never reach
// the tangent's pole; at 44.1 kHz and above the 20 kHz cutoff limit is lower anyway.
constexpr double coefficientCutoffRatio = 0.49;

// Far above any signal the voice produces (+120 dB). Bounding the input keeps the pre-shaper's
// square term from overflowing, so finite input always gives finite output.
constexpr float inputLimit = 1.0e6f;

// Past this the drive curve is already a step at float resolution; bounding it keeps the
// products inside the soft clip finite.
constexpr float maxDriveFactor = 1.0e20f;

// Beyond this magnitude the soft clip output equals its asymptote to float precision.
constexpr float softClipInputLimit = 1.0e11f;

// Samples per pass of the ladder lane kernel, whose inputs stay on the stack.
constexpr int laneChunk = 32;

constexpr std::array<float, 3> formantPiTimesCentre { 2513.2742f, 3769.9114f, 8168.141f };
constexpr float formantDamping = 0.6f;

float clampCutoff (float hz) noexcept
{
    // Written so that NaN falls to the lower limit.
    return hz > minCutoff ? (hz < maxCutoff ? hz : maxCutoff) : minCutoff;
}

float finiteOrZero (float v) noexcept
{
    return std::isfinite (v) ? v : 0.0f;
}

// Without branches, so that loops over a block vectorise.
float boundInput (float x) noexcept
{
    const float bounded = std::min (std::max (x, -inputLimit), inputLimit);
    return std::isnan (x) ? 0.0f : bounded;
}

// The fixed gentle curve every type starts with.
float preShape (float x) noexcept
{
    return (x + 0.022f * x * std::abs (x)) * 0.978f;
}

// One second of delay; bounded so an absurd sample rate cannot ask for gigabytes.
constexpr double maxCombLength = 1 << 20;

int32_t combLengthFor (double sampleRate) noexcept
{
    // At least two cells for the 1..N-1 delay range.
    return static_cast<int32_t> (std::clamp (sampleRate, 2.0, maxCombLength));
}
} // namespace

Filter::Filter()
    : combBuffer (48000, 0.0f),
      wideLadder (wideLadderKernel()),
      wideShape (wideShapeKernel()),
      wideTangents (wideTangentKernel())
{
    updateFormantCoefficients();
}

void Filter::prepare (double newSampleRate, int /*blockSize*/)
{
    if (newSampleRate > 0.0 && std::isfinite (newSampleRate))
        sampleRate = newSampleRate;

    coefficientCutoffLimit = static_cast<float> (coefficientCutoffRatio * sampleRate);
    combBuffer.assign (static_cast<size_t> (combLengthFor (sampleRate)), 0.0f);
    reset();
    updateFormantCoefficients();
    updateCoefficients();
}

void Filter::reset() noexcept
{
    stage1 = {};
    stage2 = {};
    ladder.fill (0.0f);
    formantStates.fill ({});
    combWritePos = 0;
    combWritten = 0;
}

void Filter::setCutoff (float hz) noexcept
{
    const float clamped = clampCutoff (hz);

    if (clamped == cutoff && coefficientsReady)
        return;

    cutoff = clamped;
    cutoffCoefficientsDirty = true;
    combDelayDirty = true;

    if (! coefficientsReady)
        updateCoefficients();
}

void Filter::setResonance (float r) noexcept
{
    r = finiteOrZero (r);

    if (r == resonance && coefficientsReady)
        return;

    resonance = r;
    updateCoefficients();
}

void Filter::setDrive (float d) noexcept
{
    drive = finiteOrZero (d);
    driveFactor = std::min (60.0f * drive + 1.0f, maxDriveFactor);
    driveNumerator = driveFactor + pi;
}

void Filter::updateCoefficients() noexcept
{
    updateResonanceTerms();
    cutoffCoefficientsDirty = true;
    coefficientsReady = true;
}

void Filter::updateResonanceTerms() noexcept
{
    const float r = resonance > 0.0f ? std::min (resonance, maxResonanceForQ) : 0.0f;
    q = std::pow (1.0f - r, 1.5f);
    k = 2.0f * q;

    ladderFeedback = 3.9f * (1.0f - q);
    ladderOutputGain = 1.0f + 0.5f * (1.0f - q);

    saturating = resonance > saturationThreshold;
    const float s = (resonance - saturationThreshold) * 0.55f;
    saturation1 = 0.35f * s;
    saturation2 = 0.18f * s;

    combFeedback = std::clamp (resonance, -maxCombFeedback, maxCombFeedback);
}

void Filter::updateCutoffCoefficients() noexcept
{
    const float fc = std::min (cutoff, coefficientCutoffLimit);
    g = cutoff_tan::tan (fc * pi / static_cast<float> (sampleRate));
    ladderG = g / (g + 1.0f);
    cutoffCoefficientsDirty = false;
    svfCoefficientsDirty = true;
}

void Filter::updateSVFCoefficients() noexcept
{
    svf.a1 = 1.0f / (1.0f + g * (g + k));
    svf.a2 = g * svf.a1;
    svf.a3 = g * svf.a2;
    svfCoefficientsDirty = false;
}

void Filter::updateFormantCoefficients() noexcept
{
    const auto sr = static_cast<float> (sampleRate);

    for (size_t i = 0; i < formantCoefficients.size(); ++i)
    {
        const float fg = std::tan (formantPiTimesCentre[i] / sr);
        auto& c = formantCoefficients[i];
        c.a1 = 1.0f / (1.0f + fg * (fg + formantDamping));
        c.a2 = fg * c.a1;
        c.a3 = fg * c.a2;
    }
}

void Filter::updateCombDelay() noexcept
{
    const auto n = static_cast<int32_t> (combBuffer.size());
    const double d = std::clamp (sampleRate / static_cast<double> (cutoff), 1.0, static_cast<double> (n - 1));
    combDelay = static_cast<int32_t> (d);
    combDelayDirty = false;
}

float Filter::softClip (float x) const noexcept
{
    if (std::isnan (x))
        return 0.0f;

    const float y = std::clamp (x, -softClipInputLimit, softClipInputLimit);
    return driveNumerator * y / (std::abs (y) * driveFactor + pi);
}

Filter::SVFOutputs Filter::stepSVF (float input, SVFState& s, const SVFCoefficients& c) noexcept
{
    const float diff = input - s.ic2eq;
    const float band = c.a1 * s.ic1eq + c.a2 * diff;
    const float low = s.ic2eq + c.a2 * s.ic1eq + c.a3 * diff;
    s.ic1eq = 2.0f * band - s.ic1eq;
    s.ic2eq = 2.0f * low - s.ic2eq;
    return { band, low };
}

void Filter::saturate (SVFState& s) const noexcept
{
    if (! saturating)
        return;

    s.ic1eq = s.ic1eq / (1.0f + saturation1 * std::abs (s.ic1eq));
    s.ic2eq = s.ic2eq / (1.0f + saturation2 * std::abs (s.ic2eq));
}

float Filter::applySVF (float x, SVFState& s, bool lowpass) const noexcept
{
    const auto out = stepSVF (x, s, svf);
    saturate (s);
    return lowpass ? out.low : x - k * out.band - out.low;
}

float Filter::applyLadder (float x) noexcept
{
    // Only the input is unbounded: each stage moves a fraction below 1 of the way to a tanh, so it stays
    // within -1..1 and needs no clamps.
    // (x - feedback s3) 0.9 as 0.9 x - 0.9 feedback s3, and s + g (u - s) as (1 - g) s + g u: the state waits on
    // one product and one sum instead of three steps.
    const float h = 1.0f - ladderG;
    float u = ladder_tanh::tanhOfBounded (ladder_tanh::tanh (x * 0.9f - (ladderFeedback * 0.9f) * ladder[3]));

    for (size_t i = 0; i < 3; ++i)
    {
        ladder[i] = h * ladder[i] + ladderG * u;
        u = ladder_tanh::tanhOfBounded (ladder[i]);
    }

    ladder[3] = h * ladder[3] + ladderG * u;
    return ladder[3] * ladderOutputGain;
}

float Filter::applyComb (float x) noexcept
{
    if (combDelayDirty)
        updateCombDelay();

    const auto n = static_cast<int32_t> (combBuffer.size());

    // Cells not written since the last reset read as silence.
    float delayed = 0.0f;

    if (combDelay <= combWritten)
    {
        int32_t readPos = combWritePos - combDelay;
        if (readPos < 0)
            readPos += n;
        delayed = combBuffer[static_cast<size_t> (readPos)];
    }

    const float out = x + combFeedback * delayed;
    combBuffer[static_cast<size_t> (combWritePos)] = out;

    if (++combWritePos == n)
        combWritePos = 0;

    if (combWritten < n)
        ++combWritten;

    return out;
}

float Filter::applyFormant (float x) noexcept
{
    float sum = 0.0f;

    for (size_t i = 0; i < formantStates.size(); ++i)
        sum += stepSVF (x, formantStates[i], formantCoefficients[i]).band;

    return sum * 0.5f;
}

float Filter::shapeInput (float x) const noexcept
{
    const float y = preShape (boundInput (x));
    return drive > 0.0f ? softClip (y) : y;
}

// shapeInput over a block. The four-lane steps are the scalar ones in the same order, so every
// sample comes out exactly as shapeInput gives it.
void Filter::shapeInputs (const float* input, float* shaped, int numSamples) const noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const bool driven = drive > 0.0f;
    if (wideShape != nullptr)
        i = wideShape (input, shaped, numSamples, { inputLimit, driveNumerator, driveFactor, pi, driven });

    const auto c = [] (float value) { return _mm_set1_ps (value); };
    const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto abs = [magnitudeMask] (__m128 v) { return _mm_and_ps (v, magnitudeMask); };

    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 x = _mm_loadu_ps (input + i);
        const __m128 bounded = _mm_and_ps (_mm_min_ps (_mm_max_ps (x, c (-inputLimit)), c (inputLimit)),
                                           _mm_cmpord_ps (x, x)); // NaN gives 0
        __m128 y = _mm_mul_ps (_mm_add_ps (bounded, _mm_mul_ps (_mm_mul_ps (c (0.022f), bounded), abs (bounded))),
                               c (0.978f));
        if (driven)
        {
            // The pre-shaped input is bounded and never NaN, so the soft clip's own guards change nothing.
            y = _mm_div_ps (_mm_mul_ps (c (driveNumerator), y), _mm_add_ps (_mm_mul_ps (abs (y), c (driveFactor)), c (pi)));
        }
        _mm_storeu_ps (shaped + i, y);
    }
#endif
    for (; i < numSamples; ++i)
        shaped[i] = shapeInput (input[i]);
}

#if defined(__SSE2__)
namespace
{
static_assert (LadderLaneBlock::chunk == laneChunk);

// The same values one lane per row, as the filters read and write them.
using LaneSamples = float[LadderLaneBlock::width][laneChunk];
using LaneRows = float[laneChunk][LadderLaneBlock::width];

// Four lanes by four samples from one layout to the other.
inline void transposeFour (const float* from0, const float* from1, const float* from2, const float* from3, float* to0,
                           float* to1, float* to2, float* to3) noexcept
{
    __m128 a = _mm_load_ps (from0), b = _mm_load_ps (from1), c = _mm_load_ps (from2), d = _mm_load_ps (from3);
    _MM_TRANSPOSE4_PS (a, b, c, d);
    _mm_store_ps (to0, a);
    _mm_store_ps (to1, b);
    _mm_store_ps (to2, c);
    _mm_store_ps (to3, d);
}

// rows[i][k] = byLane[k][i] for the first `lanes` lanes (a multiple of four) and `samples` samples
// (a multiple of four).
void transposeToRows (const LaneSamples& byLane, LaneRows& rows, int lanes, int samples) noexcept
{
    for (int k = 0; k < lanes; k += 4)
        for (int i = 0; i < samples; i += 4)
            transposeFour (byLane[k] + i, byLane[k + 1] + i, byLane[k + 2] + i, byLane[k + 3] + i, rows[i] + k,
                           rows[i + 1] + k, rows[i + 2] + k, rows[i + 3] + k);
}

void transposeToLanes (const LaneRows& rows, LaneSamples& byLane, int lanes, int samples) noexcept
{
    for (int k = 0; k < lanes; k += 4)
        for (int i = 0; i < samples; i += 4)
            transposeFour (rows[i] + k, rows[i + 1] + k, rows[i + 2] + k, rows[i + 3] + k, byLane[k] + i,
                           byLane[k + 1] + i, byLane[k + 2] + i, byLane[k + 3] + i);
}

// Filter::applyLadder for the first 4 x `registers` lanes. The registers step side by side so their
// long dependency chains overlap; the state stays in registers for the whole pass.
template <int registers>
void stepLadderLanes (LadderLaneBlock& lanes, int numSamples) noexcept
{
    using ladder_tanh::tanh;
    __m128 stage[4][registers], feedback[registers], outputGain[registers];
    for (int r = 0; r < registers; ++r)
    {
        for (int s = 0; s < 4; ++s)
            stage[s][r] = _mm_load_ps (lanes.stage[s] + 4 * r);
        feedback[r] = _mm_mul_ps (_mm_load_ps (lanes.feedback + 4 * r), _mm_set1_ps (0.9f));
        outputGain[r] = _mm_load_ps (lanes.outputGain + 4 * r);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        __m128 u[registers], g[registers], h[registers];
        for (int r = 0; r < registers; ++r)
        {
            g[r] = _mm_load_ps (lanes.gain[i] + 4 * r);
            h[r] = _mm_sub_ps (_mm_set1_ps (1.0f), g[r]);
            const __m128 input = _mm_mul_ps (_mm_load_ps (lanes.input[i] + 4 * r), _mm_set1_ps (0.9f));
            u[r] = ladder_tanh::tanhOfBounded (tanh (_mm_sub_ps (input, _mm_mul_ps (feedback[r], stage[3][r]))));
        }
        for (int s = 0; s < 3; ++s)
            for (int r = 0; r < registers; ++r)
            {
                stage[s][r] = _mm_add_ps (_mm_mul_ps (h[r], stage[s][r]), _mm_mul_ps (g[r], u[r]));
                u[r] = ladder_tanh::tanhOfBounded (stage[s][r]);
            }
        for (int r = 0; r < registers; ++r)
        {
            stage[3][r] = _mm_add_ps (_mm_mul_ps (h[r], stage[3][r]), _mm_mul_ps (g[r], u[r]));
            _mm_store_ps (lanes.input[i] + 4 * r, _mm_mul_ps (stage[3][r], outputGain[r]));
        }
    }

    for (int r = 0; r < registers; ++r)
        for (int s = 0; s < 4; ++s)
            _mm_store_ps (lanes.stage[s] + 4 * r, stage[s][r]);
}

template <int... counts>
constexpr auto makeLadderKernels (std::integer_sequence<int, counts...>)
{
    return std::array<void (*) (LadderLaneBlock&, int) noexcept, sizeof...(counts)> { &stepLadderLanes<counts + 1>... };
}

// Kernel by register count: no more registers than the ladders fill.
constexpr auto ladderKernels = makeLadderKernels (std::make_integer_sequence<int, LadderLaneBlock::width / 4> {});

// One pass of the low-pass lane kernel, with each sample's coefficients.
struct LowpassLaneBlock
{
    static constexpr int width = LadderLaneBlock::width;

    alignas (16) LaneRows input; // the shaped input, overwritten by the output
    alignas (16) LaneRows a1, a2, a3;
    alignas (16) float ic1[width], ic2[width];
    alignas (16) float saturation1[width], saturation2[width];
    alignas (16) float saturating[width]; // 1 where the state saturates, else 0
};

// Filter::applySVF (low-pass) for the first 4 x `registers` lanes.
template <int registers>
void stepLowpassLanes (LowpassLaneBlock& lanes, int numSamples) noexcept
{
    const auto load = [] (const float* row, int r) { return _mm_load_ps (row + 4 * r); };
    const __m128 two = _mm_set1_ps (2.0f), one = _mm_set1_ps (1.0f);
    const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto saturate = [&] (__m128 v, __m128 amount) {
        return _mm_div_ps (v, _mm_add_ps (one, _mm_mul_ps (amount, _mm_and_ps (v, magnitudeMask))));
    };

    __m128 ic1[registers], ic2[registers];
    for (int r = 0; r < registers; ++r)
    {
        ic1[r] = load (lanes.ic1, r);
        ic2[r] = load (lanes.ic2, r);
    }

    for (int i = 0; i < numSamples; ++i)
        for (int r = 0; r < registers; ++r)
        {
            const __m128 a2 = load (lanes.a2[i], r);
            const __m128 diff = _mm_sub_ps (load (lanes.input[i], r), ic2[r]);
            const __m128 band = _mm_add_ps (_mm_mul_ps (load (lanes.a1[i], r), ic1[r]), _mm_mul_ps (a2, diff));
            const __m128 low = _mm_add_ps (_mm_add_ps (ic2[r], _mm_mul_ps (a2, ic1[r])), _mm_mul_ps (load (lanes.a3[i], r), diff));
            const __m128 next1 = _mm_sub_ps (_mm_mul_ps (two, band), ic1[r]);
            const __m128 next2 = _mm_sub_ps (_mm_mul_ps (two, low), ic2[r]);

            // Lanes that do not saturate keep the plain state, as the scalar step leaves it.
            const __m128 saturating = _mm_cmpneq_ps (load (lanes.saturating, r), _mm_setzero_ps());
            const auto pick = [saturating] (__m128 saturated, __m128 plain) {
                return _mm_or_ps (_mm_and_ps (saturating, saturated), _mm_andnot_ps (saturating, plain));
            };
            ic1[r] = pick (saturate (next1, load (lanes.saturation1, r)), next1);
            ic2[r] = pick (saturate (next2, load (lanes.saturation2, r)), next2);
            _mm_store_ps (lanes.input[i] + 4 * r, low);
        }

    for (int r = 0; r < registers; ++r)
    {
        _mm_store_ps (lanes.ic1 + 4 * r, ic1[r]);
        _mm_store_ps (lanes.ic2 + 4 * r, ic2[r]);
    }
}

template <int... counts>
constexpr auto makeLowpassKernels (std::integer_sequence<int, counts...>)
{
    return std::array<void (*) (LowpassLaneBlock&, int) noexcept, sizeof...(counts)> { &stepLowpassLanes<counts + 1>... };
}

constexpr auto lowpassKernels = makeLowpassKernels (std::make_integer_sequence<int, LowpassLaneBlock::width / 4> {});

// clampCutoff for four cutoffs, with NaN falling to the lower limit as there.
inline __m128 clampFour (const float* cutoffs) noexcept
{
    return _mm_min_ps (_mm_max_ps (_mm_loadu_ps (cutoffs), _mm_set1_ps (minCutoff)), _mm_set1_ps (maxCutoff));
}
} // namespace
#endif

void Filter::processBlocks (Filter* const* filters, float* const* buffers, const float* const* cutoffs, int count,
                            int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Filters of a type with a lane kernel, gathered and run up to maxLaneFilters at a time.
    struct Group
    {
        Filter* filters[maxLaneFilters];
        float* buffers[maxLaneFilters];
        const float* cutoffs[maxLaneFilters];
        int count = 0;
    };
    using LaneRun = void (*) (Filter* const*, float* const*, const float* const*, int, int) noexcept;
    const auto flush = [numSamples] (Group& group, LaneRun run) {
        if (group.count > 0)
            run (group.filters, group.buffers, group.cutoffs, group.count, numSamples);
        group.count = 0;
    };
    const auto add = [&] (Group& group, LaneRun run, int lane) {
        group.filters[group.count] = filters[lane];
        group.buffers[group.count] = buffers[lane];
        group.cutoffs[group.count] = cutoffs[lane];
        if (++group.count == maxLaneFilters)
            flush (group, run);
    };

    Group ladders, lowpasses;
    for (int k = 0; k < count; ++k)
    {
        if (filters[k]->type == FilterType::LP24)
            add (ladders, &Filter::processLadderLanes, k);
        else if (filters[k]->type == FilterType::LP12)
            add (lowpasses, &Filter::processLowpassLanes, k);
        else
            filters[k]->processWithCutoffs (buffers[k], cutoffs[k], numSamples);
    }
    flush (ladders, &Filter::processLadderLanes);
    flush (lowpasses, &Filter::processLowpassLanes);
}

void Filter::processWithCutoffs (float* data, const float* cutoffs, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        setCutoff (cutoffs[i]);
        data[i] = processSample (data[i]);
    }
}

void Filter::prepareLadderInputs (const float* input, const float* cutoffs, int numSamples, float* shaped,
                                  float* gains) noexcept
{
    shapeInputs (input, shaped, numSamples);

    if (holdsCutoff (cutoffs, numSamples))
    {
        std::fill (gains, gains + numSamples, ladderG);
        return;
    }
#if defined(__SSE2__)
    if (coefficientsReady)
    {
        ladderGains (cutoffs, gains, numSamples);
        return;
    }
#endif
    for (int i = 0; i < numSamples; ++i)
    {
        setCutoff (cutoffs[i]);
        ensureLadderCoefficient();
        gains[i] = ladderG;
    }
}

#if defined(__SSE2__)
// Each sample's tangent g for its cutoff, four at a time with the scalar derivation's operations, and the filter's
// cutoff left as setting each cutoff in turn leaves it (its coefficients then follow on the next ensure call): each
// sample's coefficients depend on its own cutoff alone. Needs the coefficients to have been set up once.
void Filter::cutoffTangents (const float* cutoffs, float* tangents, int numSamples) noexcept
{
    const auto c = [] (float value) { return _mm_set1_ps (value); };
    const __m128 limit = c (coefficientCutoffLimit), rate = c (static_cast<float> (sampleRate));
    int i = wideTangents != nullptr ? wideTangents (cutoffs, tangents, numSamples,
                                                    { minCutoff, maxCutoff, coefficientCutoffLimit, pi,
                                                      static_cast<float> (sampleRate) })
                                    : 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 x = _mm_div_ps (_mm_mul_ps (_mm_min_ps (clampFour (cutoffs + i), limit), c (pi)), rate);
        _mm_storeu_ps (tangents + i, cutoff_tan::tan (x));
    }
    for (; i < numSamples; ++i)
    {
        const float fc = std::min (clampCutoff (cutoffs[i]), coefficientCutoffLimit);
        tangents[i] = cutoff_tan::tan (fc * pi / static_cast<float> (sampleRate));
    }

    // Whether any sample's cutoff differs from the one before it; the first difference settles it.
    bool changed = numSamples > 0 && clampCutoff (cutoffs[0]) != cutoff;
    int j = 1;
    for (; ! changed && j + 4 <= numSamples; j += 4)
        changed = _mm_movemask_ps (_mm_cmpneq_ps (clampFour (cutoffs + j), clampFour (cutoffs + j - 1))) != 0;
    for (; ! changed && j < numSamples; ++j)
        changed = clampCutoff (cutoffs[j]) != clampCutoff (cutoffs[j - 1]);
    if (changed)
    {
        cutoff = clampCutoff (cutoffs[numSamples - 1]);
        cutoffCoefficientsDirty = true;
        combDelayDirty = true;
    }
}

void Filter::ladderGains (const float* cutoffs, float* gains, int numSamples) noexcept
{
    cutoffTangents (cutoffs, gains, numSamples);
    for (int i = 0; i < numSamples; ++i)
        gains[i] = gains[i] / (gains[i] + 1.0f);
    ensureLadderCoefficient();
}

// The state-variable coefficients of each sample's cutoff (at most one lane pass), sample i's at i x stride.
void Filter::svfCoefficients (const float* cutoffs, float* a1, float* a2, float* a3, int stride, int numSamples) noexcept
{
    float tangents[laneChunk];
    cutoffTangents (cutoffs, tangents, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const float g1 = tangents[i];
        const float c1 = 1.0f / (1.0f + g1 * (g1 + k));
        const float c2 = g1 * c1;
        a1[i * stride] = c1;
        a2[i * stride] = c2;
        a3[i * stride] = g1 * c2;
    }
    ensureCutoffCoefficients();
}
#endif

// True when setCutoff would change nothing on any of these samples: the usual case once the filter
// envelope rests, which then needs no check per sample.
bool Filter::holdsCutoff (const float* cutoffs, int numSamples) const noexcept
{
    if (! coefficientsReady || cutoffCoefficientsDirty)
        return false;
    int i = 0;
#if defined(__SSE2__)
    const __m128 held = _mm_set1_ps (cutoff);
    for (; i + 4 <= numSamples; i += 4)
        if (_mm_movemask_ps (_mm_cmpneq_ps (clampFour (cutoffs + i), held)) != 0)
            return false;
#endif
    for (; i < numSamples; ++i)
        if (clampCutoff (cutoffs[i]) != cutoff)
            return false;
    return true;
}

// A filter fed the same cutoffs as the one before it, from the same cutoff-derived state, derives the same
// coefficients on every sample: the one before computes them for both (a voice's two channels).
void Filter::findTwins (Filter* const* filters, const float* const* cutoffs, int count, bool* twins) noexcept
{
    for (int k = 0; k < count; ++k)
        twins[k] = k > 0 && cutoffs[k] == cutoffs[k - 1] && filters[k]->derivesCutoffsLike (*filters[k - 1]);
}

bool Filter::derivesCutoffsLike (const Filter& other) const noexcept
{
    // Before the first setter a cutoff change also recomputes the resonance terms; not worth sharing.
    return coefficientsReady && other.coefficientsReady && cutoffCoefficientsDirty == other.cutoffCoefficientsDirty
        && cutoff == other.cutoff && g == other.g && ladderG == other.ladderG && svf.a1 == other.svf.a1
        && svf.a2 == other.svf.a2 && svf.a3 == other.svf.a3 && svfCoefficientsDirty == other.svfCoefficientsDirty
        && k == other.k && sampleRate == other.sampleRate
        && coefficientCutoffLimit == other.coefficientCutoffLimit;
}

void Filter::takeCutoffStateFrom (const Filter& other) noexcept
{
    cutoff = other.cutoff;
    g = other.g;
    ladderG = other.ladderG;
    svf = other.svf;
    cutoffCoefficientsDirty = other.cutoffCoefficientsDirty;
    svfCoefficientsDirty = other.svfCoefficientsDirty;
    // Set by any cutoff change; recomputing the comb's delay when nothing changed gives the same delay.
    combDelayDirty = combDelayDirty || other.combDelayDirty;
}

void Filter::processLadderLanes (Filter* const* filters, float* const* buffers, const float* const* cutoffs, int count,
                                 int numSamples) noexcept
{
#if defined(__SSE2__)
    static_assert (LadderLaneBlock::width == maxLaneFilters);
    const int registers = (count + 3) / 4;
    const WideLadderKernel wide = filters[0]->wideLadder;
    const int lanesUsed = wide != nullptr ? 8 * ((count + 7) / 8) : 4 * registers;
    LadderLaneBlock lanes;

    // The filters' side of the transposes. Lanes without a ladder run on zeros, which keeps them at zero.
    alignas (16) LaneSamples inputs, gains;
    for (int k = count; k < lanesUsed; ++k)
    {
        std::fill (std::begin (inputs[k]), std::end (inputs[k]), 0.0f);
        std::fill (std::begin (gains[k]), std::end (gains[k]), 0.0f);
        for (auto& stage : lanes.stage)
            stage[k] = 0.0f;
        lanes.feedback[k] = lanes.outputGain[k] = 0.0f;
    }
    for (int k = 0; k < count; ++k)
    {
        const auto& f = *filters[k];
        for (size_t s = 0; s < 4; ++s)
            lanes.stage[s][k] = f.ladder[s];
        lanes.feedback[k] = f.ladderFeedback;
        lanes.outputGain[k] = f.ladderOutputGain;
    }
    bool twins[maxLaneFilters];
    findTwins (filters, cutoffs, count, twins);

    for (int start = 0; start < numSamples; start += laneChunk)
    {
        const int n = std::min (laneChunk, numSamples - start);
        // Whole transposes; the samples past n are carried along and never stepped.
        const int transposed = (n + 3) & ~3;
        for (int k = 0; k < count; ++k)
        {
            auto& f = *filters[k];
            if (twins[k])
            {
                f.shapeInputs (buffers[k] + start, inputs[k], n);
                std::copy (gains[k - 1], gains[k - 1] + n, gains[k]);
                f.takeCutoffStateFrom (*filters[k - 1]);
            }
            else
            {
                f.prepareLadderInputs (buffers[k] + start, cutoffs[k] + start, n, inputs[k], gains[k]);
            }
            std::fill (inputs[k] + n, inputs[k] + transposed, 0.0f);
            std::fill (gains[k] + n, gains[k] + transposed, 0.0f);
        }
        transposeToRows (inputs, lanes.input, lanesUsed, transposed);
        transposeToRows (gains, lanes.gain, lanesUsed, transposed);

        if (wide != nullptr)
            wide (lanes, lanesUsed, n);
        else
            ladderKernels[static_cast<size_t> (registers - 1)](lanes, n);

        transposeToLanes (lanes.input, inputs, lanesUsed, transposed);
        for (int k = 0; k < count; ++k)
            std::copy (inputs[k], inputs[k] + n, buffers[k] + start);
    }

    for (int k = 0; k < count; ++k)
        for (size_t s = 0; s < 4; ++s)
            filters[k]->ladder[s] = lanes.stage[s][k];
#else
    for (int k = 0; k < count; ++k)
        filters[k]->processWithCutoffs (buffers[k], cutoffs[k], numSamples);
#endif
}

float Filter::processSample (float x) noexcept
{
    float y = shapeInput (x);

    switch (type)
    {
        case FilterType::LP12:
            ensureCutoffCoefficients();
            return applySVF (y, stage1, true);

        case FilterType::LP24:
            ensureLadderCoefficient();
            return applyLadder (y);

        case FilterType::HP12:
            ensureCutoffCoefficients();
            return applySVF (y, stage1, false);

        case FilterType::HP24:
            ensureCutoffCoefficients();
            return applySVF (applySVF (y, stage1, false), stage2, false);

        case FilterType::BP:
            ensureCutoffCoefficients();
            return stepSVF (y, stage1, svf).band;

        case FilterType::Notch:
        {
            ensureCutoffCoefficients();
            const auto out = stepSVF (y, stage1, svf);
            return y - k * out.band;
        }

        case FilterType::Comb:
            return applyComb (y);

        case FilterType::Formant:
            return applyFormant (y);

        default:
            return y;
    }
}

void Filter::processBlock (float* data, int numSamples) noexcept
{
    if (data == nullptr)
        return;

    for (int i = 0; i < numSamples; ++i)
        data[i] = processSample (data[i]);
}

// The low-pass state-variable filters in lanes, each sample with its own coefficients.
void Filter::processLowpassLanes (Filter* const* filters, float* const* buffers, const float* const* cutoffs, int count,
                                  int numSamples) noexcept
{
#if defined(__SSE2__)
    const int registers = (count + 3) / 4;
    const int lanesUsed = 4 * registers;
    LowpassLaneBlock lanes;
    alignas (16) LaneSamples inputs;

    // Lanes without a filter run on zeros, which keeps them at zero.
    for (int k = count; k < lanesUsed; ++k)
    {
        std::fill (std::begin (inputs[k]), std::end (inputs[k]), 0.0f);
        lanes.ic1[k] = lanes.ic2[k] = 0.0f;
        for (int i = 0; i < laneChunk; ++i)
            lanes.a1[i][k] = lanes.a2[i][k] = lanes.a3[i][k] = 0.0f;
        lanes.saturation1[k] = lanes.saturation2[k] = lanes.saturating[k] = 0.0f;
    }
    bool twins[maxLaneFilters];
    findTwins (filters, cutoffs, count, twins);

    for (int start = 0; start < numSamples; start += laneChunk)
    {
        const int n = std::min (laneChunk, numSamples - start);
        const int transposed = (n + 3) & ~3;
        for (int k = 0; k < count; ++k)
        {
            auto& f = *filters[k];
            lanes.ic1[k] = f.stage1.ic1eq;
            lanes.ic2[k] = f.stage1.ic2eq;
            lanes.saturation1[k] = f.saturation1;
            lanes.saturation2[k] = f.saturation2;
            lanes.saturating[k] = f.saturating ? 1.0f : 0.0f;
            f.shapeInputs (buffers[k] + start, inputs[k], n);
            std::fill (inputs[k] + n, inputs[k] + transposed, 0.0f);

            if (twins[k])
            {
                for (int i = 0; i < n; ++i)
                {
                    lanes.a1[i][k] = lanes.a1[i][k - 1];
                    lanes.a2[i][k] = lanes.a2[i][k - 1];
                    lanes.a3[i][k] = lanes.a3[i][k - 1];
                }
                f.takeCutoffStateFrom (*filters[k - 1]);
                continue;
            }
            if (f.coefficientsReady)
            {
                f.svfCoefficients (cutoffs[k] + start, &lanes.a1[0][k], &lanes.a2[0][k], &lanes.a3[0][k],
                                   LowpassLaneBlock::width, n);
                continue;
            }
            for (int i = 0; i < n; ++i)
            {
                f.setCutoff (cutoffs[k][start + i]);
                f.ensureCutoffCoefficients();
                lanes.a1[i][k] = f.svf.a1;
                lanes.a2[i][k] = f.svf.a2;
                lanes.a3[i][k] = f.svf.a3;
            }
        }
        transposeToRows (inputs, lanes.input, lanesUsed, transposed);

        lowpassKernels[static_cast<size_t> (registers - 1)](lanes, n);

        transposeToLanes (lanes.input, inputs, lanesUsed, transposed);
        for (int k = 0; k < count; ++k)
        {
            std::copy (inputs[k], inputs[k] + n, buffers[k] + start);
            filters[k]->stage1 = { lanes.ic1[k], lanes.ic2[k] };
        }
    }
#else
    for (int k = 0; k < count; ++k)
        filters[k]->processWithCutoffs (buffers[k], cutoffs[k], numSamples);
#endif
}
