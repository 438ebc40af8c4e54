#include "Filter.h"

#include <algorithm>
#include <cmath>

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

constexpr std::array<float, 3> formantPiTimesCentre { 2513.2742f, 3769.9114f, 8168.141f };
constexpr float formantDamping = 0.6f;

// tanh for the ladder, which runs five of them in series per sample. A continued-fraction
// convergent evaluated in double precision is within 2e-10 of tanh below 4.398 and so rounds to
// the nearest float almost everywhere (never more than one ulp away, closer than std::tanh
// manages), at about a third of std::tanh's latency.
float ladderTanh (float v) noexcept
{
    const double x = v;
    const double z = x * x;

    if (! (z < 4.398 * 4.398))
    {
        const double e = std::exp (2.0 * std::abs (x));
        return static_cast<float> (std::copysign (1.0 - 2.0 / (e + 1.0), x));
    }

    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double p = (13749310575.0 + 1964187225.0 * z) + z2 * (64324260.0 + 675675.0 * z) + z4 * (2145.0 + z);
    const double q = (13749310575.0 + 6547290750.0 * z) + z2 * (413513100.0 + 7567560.0 * z) + z4 * (45045.0 + 66.0 * z);
    return static_cast<float> (x * p / q);
}

#if defined(__SSE2__)
// ladderTanh of two lanes held as doubles, with the scalar steps in the same order, so each lane
// rounds exactly as the scalar call would.
inline __attribute__ ((always_inline)) __m128d ladderTanhFraction (__m128d x) noexcept
{
    const auto c = [] (double value) { return _mm_set1_pd (value); };
    const __m128d z = _mm_mul_pd (x, x);
    const __m128d z2 = _mm_mul_pd (z, z);
    const __m128d z4 = _mm_mul_pd (z2, z2);
    const __m128d p = _mm_add_pd (_mm_add_pd (_mm_add_pd (c (13749310575.0), _mm_mul_pd (c (1964187225.0), z)),
                                              _mm_mul_pd (z2, _mm_add_pd (c (64324260.0), _mm_mul_pd (c (675675.0), z)))),
                                  _mm_mul_pd (z4, _mm_add_pd (c (2145.0), z)));
    const __m128d q = _mm_add_pd (_mm_add_pd (_mm_add_pd (c (13749310575.0), _mm_mul_pd (c (6547290750.0), z)),
                                              _mm_mul_pd (z2, _mm_add_pd (c (413513100.0), _mm_mul_pd (c (7567560.0), z)))),
                                  _mm_mul_pd (z4, _mm_add_pd (c (45045.0), _mm_mul_pd (c (66.0), z))));
    return _mm_div_pd (_mm_mul_pd (x, p), q);
}

// Registers of four lanes that the ladder steps side by side, so their dependency chains overlap.
constexpr int ladderRegisters = 4;

// ladderTanh on every lane of the registers; if any lane lies outside the fraction's range all
// take the scalar path.
inline __attribute__ ((always_inline)) void ladderTanhLanes (__m128 (&v)[ladderRegisters]) noexcept
{
    __m128d x[2 * ladderRegisters];
    for (int r = 0; r < ladderRegisters; ++r)
    {
        x[2 * r] = _mm_cvtps_pd (v[r]);
        x[2 * r + 1] = _mm_cvtps_pd (_mm_movehl_ps (v[r], v[r]));
    }
    const __m128d limit = _mm_set1_pd (4.398 * 4.398);
    int inRange = 0x3;
    for (const auto& lanes : x)
        inRange &= _mm_movemask_pd (_mm_cmplt_pd (_mm_mul_pd (lanes, lanes), limit));

    if (inRange != 0x3)
    {
        alignas (16) float lanes[4 * ladderRegisters];
        for (int r = 0; r < ladderRegisters; ++r)
            _mm_store_ps (lanes + 4 * r, v[r]);
        for (auto& lane : lanes)
            lane = ladderTanh (lane);
        for (int r = 0; r < ladderRegisters; ++r)
            v[r] = _mm_load_ps (lanes + 4 * r);
        return;
    }

    for (auto& lanes : x)
        lanes = ladderTanhFraction (lanes);
    for (int r = 0; r < ladderRegisters; ++r)
        v[r] = _mm_movelh_ps (_mm_cvtpd_ps (x[2 * r]), _mm_cvtpd_ps (x[2 * r + 1]));
}
#endif

float clampCutoff (float hz) noexcept
{
    // Written so that NaN falls to the lower limit.
    return hz > minCutoff ? (hz < maxCutoff ? hz : maxCutoff) : minCutoff;
}

float finiteOrZero (float v) noexcept
{
    return std::isfinite (v) ? v : 0.0f;
}

float boundInput (float x) noexcept
{
    if (std::abs (x) <= inputLimit)
        return x;

    return x > 0.0f ? inputLimit : (x < 0.0f ? -inputLimit : 0.0f); // NaN gives 0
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
    float u = ladderTanh (ladderTanh ((x - ladderFeedback * ladder[3]) * 0.9f));

    for (size_t i = 0; i < 3; ++i)
    {
        ladder[i] = ladder[i] + ladderG * (u - ladder[i]);
        u = ladderTanh (ladder[i]);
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
    x = boundInput (x);
    const float y = (x + 0.022f * x * std::abs (x)) * 0.978f;
    return drive > 0.0f ? softClip (y) : y;
}

void Filter::processSamples (Filter* const* filters, float* x, int count) noexcept
{
    for (int start = 0; start < count; start += ladderLanes)
    {
        Filter* ladders[ladderLanes];
        float* ladderSamples[ladderLanes];
        int numLadders = 0;

        for (int k = start; k < std::min (count, start + ladderLanes); ++k)
        {
            auto& f = *filters[k];
#if defined(__SSE2__)
            if (f.type == FilterType::LP24)
            {
                x[k] = f.shapeInput (x[k]);
                f.ensureCutoffCoefficients();
                ladders[numLadders] = &f;
                ladderSamples[numLadders++] = x + k;
                continue;
            }
#endif
            x[k] = f.processSample (x[k]);
        }

        if (numLadders > 0)
            applyLadderLanes (ladders, ladderSamples, numLadders);
    }
}

// applyLadder for up to ladderLanes filters at once, one per lane; unused lanes run on zeros.
void Filter::applyLadderLanes (Filter* const* filters, float* const* y, int count) noexcept
{
#if defined(__SSE2__)
    static_assert (ladderLanes == 4 * ladderRegisters);
    alignas (16) float g[ladderLanes], feedback[ladderLanes], input[ladderLanes];
    alignas (16) float stages[4][ladderLanes];
    for (int k = 0; k < ladderLanes; ++k)
    {
        const bool used = k < count;
        const auto* f = used ? filters[k] : nullptr;
        g[k] = used ? f->ladderG : 0.0f;
        feedback[k] = used ? f->ladderFeedback : 0.0f;
        input[k] = used ? *y[k] : 0.0f;
        for (size_t i = 0; i < 4; ++i)
            stages[i][k] = used ? f->ladder[i] : 0.0f;
    }

    __m128 gain[ladderRegisters], stage[4][ladderRegisters], u[ladderRegisters];
    for (int r = 0; r < ladderRegisters; ++r)
    {
        gain[r] = _mm_load_ps (g + 4 * r);
        for (size_t i = 0; i < 4; ++i)
            stage[i][r] = _mm_load_ps (stages[i] + 4 * r);
        const __m128 fed = _mm_sub_ps (_mm_load_ps (input + 4 * r), _mm_mul_ps (_mm_load_ps (feedback + 4 * r), stage[3][r]));
        u[r] = _mm_mul_ps (fed, _mm_set1_ps (0.9f));
    }

    ladderTanhLanes (u);
    ladderTanhLanes (u);
    for (size_t i = 0; i < 3; ++i)
    {
        for (int r = 0; r < ladderRegisters; ++r)
            u[r] = stage[i][r] = _mm_add_ps (stage[i][r], _mm_mul_ps (gain[r], _mm_sub_ps (u[r], stage[i][r])));
        ladderTanhLanes (u);
    }
    for (int r = 0; r < ladderRegisters; ++r)
        stage[3][r] = _mm_add_ps (stage[3][r], _mm_mul_ps (gain[r], _mm_sub_ps (u[r], stage[3][r])));

    for (size_t i = 0; i < 4; ++i)
        for (int r = 0; r < ladderRegisters; ++r)
            _mm_store_ps (stages[i] + 4 * r, stage[i][r]);
    for (int k = 0; k < count; ++k)
    {
        auto& f = *filters[k];
        for (size_t i = 0; i < 4; ++i)
            f.ladder[i] = stages[i][k];
        *y[k] = f.ladder[3] * f.ladderOutputGain;
    }
#else
    for (int k = 0; k < count; ++k)
        *y[k] = filters[k]->applyLadder (*y[k]);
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
