// The two ways an oscillator follows another: hard sync (its phase restarts with a master's cycle) and phase
// modulation (its read phase is pushed by a modulator). Both read the table one sub-sample at a time, as the
// oscillator does alone.
#include "WavetableOscillator.h"

#include "WavetableBank.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int frameMask = WavetableBank::numFrames - 1;
constexpr int sampleMask = WavetableBank::frameSize - 1;
constexpr float cyclesPerRadian = 0.15915494f;

inline float wrapCycle (float value) { return value >= 1.0f ? value - std::floor (value) : value; }
inline float wrapAny (float value) { return value - std::floor (value); }

// The integrated cubic B-spline (four samples wide): how much of a step at distance x (in samples, the step
// behind the sample for x > 0) a band-limited sample holds. Its spectrum falls as sinc^4 past the sample rate.
inline float bandLimitedStep (float x)
{
    if (x > 0.0f)
        return 1.0f - bandLimitedStep (-x);
    if (x <= -2.0f)
        return 0.0f;
    if (x <= -1.0f)
    {
        const float u = x + 2.0f;
        return u * u * u * u / 24.0f;
    }
    const float x2 = x * x;
    return 0.5f + x * (2.0f / 3.0f) - x2 * x / 3.0f - x2 * x2 * 0.125f;
}

// Samples on either side of a restart that its step reaches.
constexpr int stepReach = 2;

// The reads of output sample j stand, on average, at j + 3/8 (sub-samples at j, j + 1/4, j + 1/2, j + 3/4).
constexpr float readCentre = 0.375f;
} // namespace

WavetableOscillator::FramePair WavetableOscillator::framesAt (float framePos) const noexcept
{
    const auto whole = static_cast<int> (framePos);
    const int f0 = whole & frameMask;
    const int f1 = (f0 + 1) & frameMask;
    return { tableData + f0 * WavetableBank::frameSize, tableData + f1 * WavetableBank::frameSize,
             framePos - static_cast<float> (whole) };
}

WavetableOscillator::FramePair WavetableOscillator::nextFrames (float scanStep) noexcept
{
    if (wtMode != WTMode::Scan)
        return framesAt (position * 255.0f);
    scanPosition = wrapCycle (scanPosition + scanStep);
    return framesAt (scanPosition * 255.0f);
}

WavetableOscillator::FramePair WavetableOscillator::currentFrames() const noexcept
{
    return framesAt ((wtMode == WTMode::Scan ? scanPosition : position) * 255.0f);
}

float WavetableOscillator::readPair (const FramePair& frames, float readPhase) noexcept
{
    const float sp = readPhase * 2048.0f;
    const auto whole = static_cast<int> (sp);
    const float fs = sp - static_cast<float> (whole);
    const int s0 = whole & sampleMask;
    const int s1 = (s0 + 1) & sampleMask;
    const auto inFrame = [s0, s1, fs] (const float* frame) {
        const float a = WavetableBank::loadSample (frame + s0);
        return a + (WavetableBank::loadSample (frame + s1) - a) * fs;
    };
    const float a = inFrame (frames.a);
    return a + (inFrame (frames.b) - a) * frames.weight;
}

// The restart's jump is added as a band-limited step: each of the (at most five) output samples around it gets
// the difference between the band-limited step and what its four reads already hold of the jump. The two samples
// after the block's end are owed to the next block; the block's last two samples take their share of a restart
// that falls just after the block, foreseen from the master's present increment.
float WavetableOscillator::renderSynced (float* sums, int numSamples, float masterPhase, float masterIncrement,
                                         SyncRestart restart)
{
    if (numSamples <= 0 || tableData == nullptr)
        return masterPhase;

    const bool bandLimited = restart == SyncRestart::BandLimited;
    const float scanStep = wtMode == WTMode::Scan ? scanIncrement() : 0.0f;
    const float masterStep = std::isfinite (masterIncrement) && masterIncrement > 0.0f
                                 ? masterIncrement - std::floor (masterIncrement)
                                 : 0.0f;
    float pm = masterPhase, ps = phase;
    auto owed = syncCarry;
    FramePair frames {};

    // One sub-sample of master and slave; on a restart returns its jump and where in the sub-sample it fell.
    const auto advance = [this, masterStep, &frames] (float& master, float& slave, float& jump, float& fraction) {
        const float reached = master + masterStep;
        if (! (reached >= 1.0f && masterStep > 0.0f))
        {
            master = reached;
            slave = wrapCycle (slave + phaseIncrement);
            return false;
        }
        fraction = std::clamp ((1.0f - master) / masterStep, 0.0f, 1.0f);
        jump = readPair (frames, 0.0f) - readPair (frames, wrapCycle (slave + fraction * phaseIncrement));
        slave = wrapCycle ((1.0f - fraction) * phaseIncrement);
        master = wrapCycle (reached - 1.0f);
        return true;
    };

    for (int j = 0; j < numSamples; ++j)
    {
        frames = nextFrames (scanStep);
        float acc = owed[0];
        owed = { owed[1], 0.0f };
        for (int sub = 0; sub < 4; ++sub)
        {
            acc += readPair (frames, ps);
            float jump = 0.0f, fraction = 0.0f;
            if (! advance (pm, ps, jump, fraction) || ! bandLimited)
                continue;

            // In sum units (four reads), at the step's distance from this sample's reads.
            const float step = 4.0f * jump;
            const float x = readCentre - (static_cast<float> (sub) + fraction) * 0.25f;
            acc += step * (bandLimitedStep (x) - static_cast<float> (3 - sub) * 0.25f);
            for (int back = 1; back <= std::min (stepReach, j); ++back)
                sums[j - back] += step * bandLimitedStep (x - static_cast<float> (back));
            for (int ahead = 1; ahead <= stepReach; ++ahead)
                owed[static_cast<size_t> (ahead - 1)] += step * (bandLimitedStep (x + static_cast<float> (ahead)) - 1.0f);
        }
        sums[j] = acc;
    }

    if (bandLimited)
    {
        // The restarts of the next block's first samples, as far as their steps reach back into this one.
        float qm = pm, qs = ps;
        for (int q = 0; q < 4 * (stepReach + 1); ++q)
        {
            float jump = 0.0f, fraction = 0.0f;
            if (! advance (qm, qs, jump, fraction))
                continue;
            const float x = readCentre - (static_cast<float> (q % 4) + fraction) * 0.25f;
            for (int back = 1; back <= stepReach; ++back)
            {
                const int index = numSamples + q / 4 - back;
                if (index < numSamples && index >= 0)
                    sums[index] += 4.0f * jump * bandLimitedStep (x - static_cast<float> (back));
            }
        }
    }

    phase = ps;
    syncCarry = bandLimited ? owed : std::array<float, 2> {};
    return pm;
}

void WavetableOscillator::renderPhaseModulated (float* sums, int numSamples, const PhaseModulator& modulator,
                                                float& modulatorPhase, float indexFrom, float indexTo)
{
    if (numSamples <= 0 || tableData == nullptr)
        return;

    const float scanStep = wtMode == WTMode::Scan ? scanIncrement() : 0.0f;
    const float indexStep = (indexTo - indexFrom) / static_cast<float> (numSamples);
    float p = phase, q = modulatorPhase;
    for (int j = 0; j < numSamples; ++j)
    {
        const FramePair frames = nextFrames (scanStep);
        const float depth = (indexFrom + indexStep * static_cast<float> (j + 1)) * cyclesPerRadian;
        float acc = 0.0f;
        for (int sub = 0; sub < 4; ++sub)
        {
            const float push = modulator.present ? depth * readPair (modulator.frames, q) : 0.0f;
            acc += readPair (frames, wrapAny (p + push));
            p = wrapCycle (p + phaseIncrement);
            q = wrapCycle (q + modulator.increment);
        }
        sums[j] = acc;
    }
    phase = p;
    modulatorPhase = q;
}
