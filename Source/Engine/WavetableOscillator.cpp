/*
 * Renders one wavetable voice. Setters store frequency, frame position, level, pan and phase mode.
 * process and processAdding choose a renderSamples instance by scan mode and by whether reads fall
 * between two frames. Each output sample averages four bilinear sub-sample reads, and prepare must
 * follow a sample-rate change.
 */
#include "WavetableOscillator.h"

#include "WavetableBank.h"

#include <algorithm>
#include <cmath>

namespace
{
// Both sizes are powers of two, so masking wraps an index: frame 255 + 1 becomes 0, and sample
// 2047 + 1 becomes 0.
constexpr int frameMask = WavetableBank::numFrames - 1;
constexpr int sampleMask = WavetableBank::frameSize - 1;

// Wraps a phase that has reached 1. Subtracting the whole part (not just 1) keeps it inside the cycle even when
// coarse tuning, bend and the pitch envelope push the increment past one cycle per sub-sample.
inline float wrapCycle (float value)
{
    return value >= 1.0f ? value - std::floor (value) : value;
}

// Linear read between two adjacent samples of one frame, through loadSample because a user slot
// may be rewritten while it is read.
inline float sampleInFrame (const float* frame, int s0, int s1, float fs)
{
    const float a = WavetableBank::loadSample (frame + s0);
    const float b = WavetableBank::loadSample (frame + s1);
    return a + (b - a) * fs;
}
} // namespace

void WavetableOscillator::prepare (double newSampleRate, int)
{
    // The phase step depends on the sample rate, so it is recomputed from the stored frequency.
    sampleRate = newSampleRate;
    setFrequency (frequency);
}

void WavetableOscillator::reset()
{
    triggerNote();
}

void WavetableOscillator::setFrequency (float hz)
{
    frequency = hz;
    // Step per sub-sample, with four sub-samples per output sample: 440 Hz at 44100 Hz gives 440 /
    // 176400, about 0.00249 of a cycle.
    const float increment = hz / static_cast<float> (4.0 * sampleRate);
    // A negative, infinite or undefined increment would walk the phase out of the table; hold the phase instead.
    phaseIncrement = (std::isfinite (increment) && increment > 0.0f) ? increment : 0.0f;
}

void WavetableOscillator::setTableIndex (int index)
{
    tableIndex = std::clamp (index, 0, 63);
}

void WavetableOscillator::setPosition (float p)
{
    // A NaN fails p > 0 and so lands on 0, as negatives do; values above 1 are held at 1.
    position = p > 0.0f ? std::min (p, 1.0f) : 0.0f;
}

void WavetableOscillator::setPan (float pan)
{
    // Maps pan -1..1 onto 0..pi/2, and cos and sin keep gainL² + gainR² = 1, so pan 0 gives about
    // 0.707 on each side.
    const float angle = (pan + 1.0f) * 0.5f * 1.5707964f;
    gainL = std::cos (angle);
    gainR = std::sin (angle);
}

void WavetableOscillator::triggerNote()
{
    // Corrections owed by an earlier synced restart must not leak into the new note.
    syncCarry = {};
    switch (phaseMode)
    {
        case PhaseMode::Random:
            phase = phaseRandom.nextFloat();
            break;
        // An offset of 1.25 starts at 0.25 and one of -0.25 starts at 0.75; a non-finite offset
        // starts at 0.
        case PhaseMode::Fixed:
            // Any offset names a point of the cycle; keep the stored phase inside it.
            phase = std::isfinite (phaseOffset) ? phaseOffset - std::floor (phaseOffset) : 0.0f;
            break;
        case PhaseMode::Free:
        default:
            phase = 0.0f;
            break;
    }
}

float WavetableOscillator::interpolateSample (float framePos, float readPhase) const
{
    if (tableData == nullptr)
        return 0.0f;

    const auto wholeFrame = static_cast<int> (framePos);
    const float ff = framePos - static_cast<float> (wholeFrame);
    const int f0 = wholeFrame & frameMask;
    const int f1 = (f0 + 1) & frameMask;

    const float sp = readPhase * 2048.0f;
    const auto wholeSample = static_cast<int> (sp);
    const float fs = sp - static_cast<float> (wholeSample);
    const int s0 = wholeSample & sampleMask;
    const int s1 = (s0 + 1) & sampleMask;

    const float a = sampleInFrame (tableData + f0 * WavetableBank::frameSize, s0, s1, fs);
    const float b = sampleInFrame (tableData + f1 * WavetableBank::frameSize, s0, s1, fs);
    return a + (b - a) * ff;
}

float WavetableOscillator::scanIncrement() const
{
    // Per output sample the scan moves position x 4 / sampleRate, so position 1 sweeps all frames
    // four times a second and position 0 holds still.
    const float increment = position * 4.0f / static_cast<float> (sampleRate);
    return std::isfinite (increment) ? increment : 0.0f;
}

void WavetableOscillator::process (float* left, float* right, int numSamples)
{
    render<false> (left, right, numSamples, 1.0f);
}

void WavetableOscillator::processAdding (float* left, float* right, int numSamples, float gain)
{
    render<true> (left, right, numSamples, gain);
}

template <bool adding>
void WavetableOscillator::render (float* left, float* right, int numSamples, float gain)
{
    if (numSamples <= 0)
        return;

    // Without a table, an overwriting call still clears both outputs, while an adding call leaves
    // them as they are.
    if (tableData == nullptr)
    {
        if (! adding)
        {
            std::fill (left, left + numSamples, 0.0f);
            std::fill (right, right + numSamples, 0.0f);
        }
        return;
    }

    // Position 0 gives frame 0 exactly, so the second frame weighs 0 and its read is skipped;
    // position 0.5 gives 127.5 and reads two frames.
    if (wtMode == WTMode::Scan)
        renderSamples<true, true, adding> (left, right, numSamples, gain);
    else if (position * 255.0f != std::floor (position * 255.0f))
        renderSamples<false, true, adding> (left, right, numSamples, gain);
    else
        renderSamples<false, false, adding> (left, right, numSamples, gain); // on a frame: its neighbour weighs 0
}

template <bool scan, bool twoFrames, bool adding>
void WavetableOscillator::renderSamples (float* left, float* right, int numSamples, float gain)
{
    const float scanStep = scan ? scanIncrement() : 0.0f;
    // Four sub-samples are summed, so 0.25 makes their average.
    const float outputScale = 0.25f;
    const float* frameA = tableData;
    const float* frameB = tableData;
    float ff = 0.0f;

    auto selectFrames = [&] (float framePos) {
        const auto whole = static_cast<int> (framePos);
        ff = framePos - static_cast<float> (whole);
        const int f0 = whole & frameMask;
        frameA = tableData + f0 * WavetableBank::frameSize;
        frameB = tableData + ((f0 + 1) & frameMask) * WavetableBank::frameSize;
    };

    if (! scan)
        selectFrames (position * 255.0f);

    float p = phase;
    for (int i = 0; i < numSamples; ++i)
    {
        if (scan)
        {
            scanPosition = wrapCycle (scanPosition + scanStep);
            selectFrames (scanPosition * 255.0f);
        }

        float acc = 0.0f;
        for (int sub = 0; sub < 4; ++sub)
        {
            const float sp = p * 2048.0f;
            const auto whole = static_cast<int> (sp);
            const float fs = sp - static_cast<float> (whole);
            const int s0 = whole & sampleMask;
            const int s1 = (s0 + 1) & sampleMask;

            const float a = sampleInFrame (frameA, s0, s1, fs);
            if (twoFrames)
            {
                const float b = sampleInFrame (frameB, s0, s1, fs);
                acc += a + (b - a) * ff;
            }
            else
            {
                acc += a;
            }
            p = wrapCycle (p + phaseIncrement);
        }

        // Only the adding path applies gain; process passes 1.
        const float out = acc * outputScale * level;
        if (adding)
        {
            left[i] += gainL * out * gain;
            right[i] += gainR * out * gain;
        }
        else
        {
            left[i] = gainL * out;
            right[i] = gainR * out;
        }
    }
    // Written back once, so the next block continues the cycle where this one stopped.
    phase = p;
}
