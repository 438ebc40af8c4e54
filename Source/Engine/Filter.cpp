#include "Filter.h"

#include "LadderTanh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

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
    : combBuffer (48000, 0.0f)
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
    g = std::tan (fc * pi / static_cast<float> (sampleRate));
    svf.a1 = 1.0f / (1.0f + g * (g + k));
    svf.a2 = g * svf.a1;
    svf.a3 = g * svf.a2;
    ladderG = g / (g + 1.0f);
    cutoffCoefficientsDirty = false;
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
    float u = ladder_tanh::tanh (ladder_tanh::tanh ((x - ladderFeedback * ladder[3]) * 0.9f));

    for (size_t i = 0; i < 3; ++i)
    {
        ladder[i] = ladder[i] + ladderG * (u - ladder[i]);
        u = ladder_tanh::tanh (ladder[i]);
    }

    ladder[3] = ladder[3] + ladderG * (u - ladder[3]);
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

void Filter::shapeInputs (const float* input, float* shaped, int numSamples) const noexcept
{
    for (int i = 0; i < numSamples; ++i)
        shaped[i] = preShape (boundInput (input[i]));

    if (drive > 0.0f)
        for (int i = 0; i < numSamples; ++i)
            shaped[i] = softClip (shaped[i]);
}

#if defined(__SSE2__)
namespace
{
// One pass of the lane kernel: a row of lane values per sample, one ladder per lane.
struct LadderLaneBlock
{
    static constexpr int width = 32;

    alignas (16) float input[laneChunk][width]; // the shaped input, overwritten by the output
    alignas (16) float gain[laneChunk][width];  // the coefficient for the sample's cutoff
    alignas (16) float stage[4][width];
    alignas (16) float feedback[width];
    alignas (16) float outputGain[width];
};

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
        feedback[r] = _mm_load_ps (lanes.feedback + 4 * r);
        outputGain[r] = _mm_load_ps (lanes.outputGain + 4 * r);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        __m128 u[registers], g[registers];
        for (int r = 0; r < registers; ++r)
        {
            g[r] = _mm_load_ps (lanes.gain[i] + 4 * r);
            const __m128 fed = _mm_sub_ps (_mm_load_ps (lanes.input[i] + 4 * r), _mm_mul_ps (feedback[r], stage[3][r]));
            u[r] = tanh (tanh (_mm_mul_ps (fed, _mm_set1_ps (0.9f))));
        }
        for (int s = 0; s < 3; ++s)
            for (int r = 0; r < registers; ++r)
            {
                stage[s][r] = _mm_add_ps (stage[s][r], _mm_mul_ps (g[r], _mm_sub_ps (u[r], stage[s][r])));
                u[r] = tanh (stage[s][r]);
            }
        for (int r = 0; r < registers; ++r)
        {
            stage[3][r] = _mm_add_ps (stage[3][r], _mm_mul_ps (g[r], _mm_sub_ps (u[r], stage[3][r])));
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
} // namespace
#endif

void Filter::processBlocks (Filter* const* filters, float* const* buffers, const float* const* cutoffs, int count,
                            int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    Filter* ladders[maxLadderLanes];
    float* ladderBuffers[maxLadderLanes];
    const float* ladderCutoffs[maxLadderLanes];
    int numLadders = 0;

    for (int k = 0; k < count; ++k)
    {
        if (filters[k]->type != FilterType::LP24)
        {
            filters[k]->processWithCutoffs (buffers[k], cutoffs[k], numSamples);
            continue;
        }

        ladders[numLadders] = filters[k];
        ladderBuffers[numLadders] = buffers[k];
        ladderCutoffs[numLadders++] = cutoffs[k];
        if (numLadders == maxLadderLanes)
        {
            processLadderLanes (ladders, ladderBuffers, ladderCutoffs, numLadders, numSamples);
            numLadders = 0;
        }
    }

    if (numLadders > 0)
        processLadderLanes (ladders, ladderBuffers, ladderCutoffs, numLadders, numSamples);
}

void Filter::processWithCutoffs (float* data, const float* cutoffs, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        setCutoff (cutoffs[i]);
        data[i] = processSample (data[i]);
    }
}

void Filter::prepareLadderInputs (const float* input, const float* cutoffs, int numSamples, float* shaped, float* gains,
                                  int stride) noexcept
{
    float block[laneChunk];
    shapeInputs (input, block, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        setCutoff (cutoffs[i]);
        ensureCutoffCoefficients();
        gains[i * stride] = ladderG;
        shaped[i * stride] = block[i];
    }
}

void Filter::processLadderLanes (Filter* const* filters, float* const* buffers, const float* const* cutoffs, int count,
                                 int numSamples) noexcept
{
#if defined(__SSE2__)
    static_assert (LadderLaneBlock::width == maxLadderLanes);
    const int registers = (count + 3) / 4;
    LadderLaneBlock lanes;

    // Lanes without a ladder run on zeros, which keeps them at zero.
    for (int k = count; k < 4 * registers; ++k)
    {
        for (int i = 0; i < laneChunk; ++i)
            lanes.input[i][k] = lanes.gain[i][k] = 0.0f;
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

    for (int start = 0; start < numSamples; start += laneChunk)
    {
        const int n = std::min (laneChunk, numSamples - start);
        for (int k = 0; k < count; ++k)
            filters[k]->prepareLadderInputs (buffers[k] + start, cutoffs[k] + start, n, &lanes.input[0][k],
                                             &lanes.gain[0][k], LadderLaneBlock::width);

        ladderKernels[static_cast<size_t> (registers - 1)](lanes, n);

        for (int k = 0; k < count; ++k)
            for (int i = 0; i < n; ++i)
                buffers[k][start + i] = lanes.input[i][k];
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
            ensureCutoffCoefficients();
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
