#include "Engine/WavetableBank.h"
#include "Engine/WavetableOscillator.h"

#include "common/BuiltInTables.h"
#include "common/InputBounds.h"
#include "common/SignalMeasure.h"
#include "common/TestWavetables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <vector>

namespace
{
struct Rendered
{
    std::vector<float> left, right;
};

Rendered render (WavetableOscillator& osc, int numSamples)
{
    Rendered out { std::vector<float> (static_cast<size_t> (numSamples)), std::vector<float> (static_cast<size_t> (numSamples)) };
    osc.process (out.left.data(), out.right.data(), numSamples);
    return out;
}

WavetableOscillator makeOscillator (const float* table, double sampleRate = 48000.0)
{
    WavetableOscillator osc;
    osc.prepare (sampleRate, 512);
    osc.setTableData (table);
    return osc;
}

// Phase that a held oscillator (frequency 0) sits at, read back through the phase-ramp table.
float heldPhase (WavetableOscillator& osc)
{
    osc.setFrequency (0.0f);
    return render (osc, 1).left[0];
}
} // namespace

TEST (WavetableOscillator, WithoutATableBothOutputsAreSilentInEveryMode)
{
    for (auto mode : { WTMode::Single, WTMode::Morph, WTMode::Scan })
    {
        WavetableOscillator osc;
        osc.prepare (48000.0, 64);
        osc.setWTMode (mode);
        osc.setLevel (3.0f);
        osc.setPosition (0.5f);
        osc.setFrequency (1000.0f);

        Rendered out { std::vector<float> (64, 7.0f), std::vector<float> (64, 7.0f) };
        osc.process (out.left.data(), out.right.data(), 64);
        EXPECT_EQ (signal_measure::peak (out.left), 0.0);
        EXPECT_EQ (signal_measure::peak (out.right), 0.0);
    }

    // Nothing moved while silent: with a table again the phase starts where it was.
    const auto rampTable = test_wavetables::phaseRampTable();
    WavetableOscillator osc;
    osc.prepare (48000.0, 64);
    osc.setFrequency (1000.0f);
    std::vector<float> l (64), r (64);
    osc.process (l.data(), r.data(), 64);
    osc.setTableData (rampTable.data());
    EXPECT_EQ (heldPhase (osc), 0.0f);
}

TEST (WavetableOscillator, PositionChoosesAFrameOrMixesTwoNeighbours)
{
    const auto table = test_wavetables::frameIndexTable();
    auto osc = makeOscillator (table.data());
    osc.setFrequency (440.0f);

    const struct
    {
        float position;
        float expected;
    } cases[] = {
        { 1.0f, 1.0f },                                   // frame 255 alone
        { 0.5f, 0.5f * 127.0f / 255.0f + 0.5f * 128.0f / 255.0f }, // frames 127 and 128, half each
        { 0.0f, 0.0f },
        { -0.3f, 0.0f }, // clamped to 0
        { 1.7f, 1.0f },  // clamped to 1
    };
    for (const auto& c : cases)
    {
        osc.setPosition (c.position);
        const auto out = render (osc, 256);
        for (float v : out.left)
            ASSERT_NEAR (v, c.expected, 1.0e-6f) << "position " << c.position;
    }
}

TEST (WavetableOscillator, ScanModeSweepsTheTableAtFourTimesThePositionPerSecond)
{
    const auto table = test_wavetables::frameIndexTable();
    auto osc = makeOscillator (table.data());
    osc.setWTMode (WTMode::Scan);
    osc.setFrequency (0.0f);
    osc.setPosition (0.25f); // one sweep a second

    // Read back the frame position (the table holds frame / 255, so a read returns the scan position).
    const auto first = render (osc, 12000);
    EXPECT_NEAR (first.left.back(), 0.25f, 1.0e-3f);
    const auto rest = render (osc, 36000);
    const float afterOneSecond = rest.left.back();
    EXPECT_TRUE (afterOneSecond < 0.01f || afterOneSecond > 0.99f) << afterOneSecond;

    // A scan rate of zero stands still.
    osc.setPosition (0.0f);
    const auto still = render (osc, 100);
    EXPECT_EQ (still.left.front(), still.left.back());
}

TEST (WavetableOscillator, EqualPowerPanAndLevel)
{
    const auto table = test_wavetables::constantTable (1.0f);
    auto osc = makeOscillator (table.data());
    osc.setFrequency (300.0f);
    osc.setLevel (0.5f);

    const struct
    {
        float pan, left, right;
    } cases[] = { { -1.0f, 0.5f, 0.0f }, { 0.0f, 0.5f * 0.70710677f, 0.5f * 0.70710677f }, { 1.0f, 0.0f, 0.5f } };
    for (const auto& c : cases)
    {
        osc.setPan (c.pan);
        const auto out = render (osc, 32);
        EXPECT_NEAR (out.left[5], c.left, 1.0e-6f) << c.pan;
        EXPECT_NEAR (out.right[5], c.right, 1.0e-6f) << c.pan;
    }
}

TEST (WavetableOscillator, PlaysTheSetFrequencyAtTheTablesLevel)
{
    const auto& bank = built_in_tables::bank();
    auto osc = makeOscillator (bank.getTableData (0));
    osc.setPan (0.0f);

    for (float hz : { 55.0f, 440.0f, 3520.0f })
    {
        osc.setFrequency (hz);
        const auto out = render (osc, 48000);
        EXPECT_NEAR (signal_measure::frequencyByZeroCrossings (out.left, 48000.0), hz, hz * 1.0e-4) << hz;
        EXPECT_NEAR (signal_measure::toneAmplitude (out.left.data(), 48000, hz, 48000.0), 0.7071, 0.01) << hz;
    }
}

TEST (WavetableOscillator, FrequencyZeroHoldsThePhaseAndFixedModeStartsAtItsOffset)
{
    const auto table = test_wavetables::phaseRampTable();
    auto osc = makeOscillator (table.data());
    osc.setLevel (2.0f);
    osc.setPhaseMode (PhaseMode::Fixed);
    osc.setPhase (0.3f);
    osc.triggerNote();
    osc.setFrequency (0.0f);

    const auto out = render (osc, 100);
    const float expected = osc.interpolateSample (0.0f, 0.3f) * 2.0f;
    EXPECT_NEAR (expected, 0.6f, 1.0e-5f);
    for (float v : out.left)
        ASSERT_NEAR (v, expected, 1.0e-6f);
}

TEST (WavetableOscillator, RandomModeDrawsANewStartPhaseEachNoteFreeStartsAtZero)
{
    const auto table = test_wavetables::phaseRampTable();
    auto a = makeOscillator (table.data());
    auto b = makeOscillator (table.data());

    std::set<float> phases;
    std::vector<float> firstOfA, firstOfB;
    for (int note = 0; note < 8; ++note)
    {
        for (auto* osc : { &a, &b })
        {
            osc->setPhaseMode (PhaseMode::Random);
            osc->triggerNote();
            const float p = heldPhase (*osc);
            EXPECT_GE (p, 0.0f);
            EXPECT_LT (p, 1.0f);
            phases.insert (p);
            (osc == &a ? firstOfA : firstOfB).push_back (p);
        }
    }
    EXPECT_EQ (phases.size(), 16u);
    EXPECT_NE (firstOfA, firstOfB); // each oscillator owns its generator

    for (auto mode : { PhaseMode::Free, PhaseMode::Fixed })
    {
        a.setFrequency (500.0f);
        std::vector<float> l (100), r (100);
        a.process (l.data(), r.data(), 100);
        a.setPhaseMode (mode);
        a.triggerNote();
        EXPECT_EQ (heldPhase (a), 0.0f);
    }
}

TEST (WavetableOscillator, CoarseAndFineChangeNothing)
{
    const auto& bank = built_in_tables::bank();
    auto plain = makeOscillator (bank.getTableData (1));
    auto tuned = makeOscillator (bank.getTableData (1));
    for (auto* osc : { &plain, &tuned })
    {
        osc->setFrequency (330.0f);
        osc->setPosition (0.4f);
    }
    tuned.setCoarse (12);
    tuned.setFine (-50.0f);
    EXPECT_EQ (render (plain, 1000).left, render (tuned, 1000).left);
}

// An increment above one cycle per sub-sample (coarse, bend and pitch envelope stacked) must alias like any
// other frequency instead of walking the phase out of the cycle.
TEST (WavetableOscillator, FrequenciesAboveFourTimesTheRateWrapLikeTheirAlias)
{
    const auto& bank = built_in_tables::bank();
    auto fast = makeOscillator (bank.getTableData (0));
    auto alias = makeOscillator (bank.getTableData (0));
    fast.setFrequency (4.0f * 48000.0f * 2.0f + 1000.0f); // two whole cycles plus 1 kHz per sub-sample
    alias.setFrequency (1000.0f);

    // Short enough that the coarser rounding of the large increment has not yet drifted the phase.
    const auto a = render (fast, 1000);
    const auto b = render (alias, 1000);
    float worst = 0.0f;
    for (size_t i = 0; i < a.left.size(); ++i)
        worst = std::max (worst, std::abs (a.left[i] - b.left[i]));
    EXPECT_LT (worst, 0.01f);

    const auto ramp = test_wavetables::phaseRampTable();
    fast.setTableData (ramp.data());
    const float p = heldPhase (fast);
    EXPECT_GE (p, 0.0f);
    EXPECT_LT (p, 1.0f);
}

TEST (WavetableOscillator, StaysFiniteForExtremeControlValues)
{
    const auto& bank = built_in_tables::bank();
    auto osc = makeOscillator (bank.getTableData (3));
    std::vector<float> right;

    input_bounds::expectFiniteForBoundedInputs ([&] (std::vector<float>& block) {
        osc.setFrequency (block[0]);
        osc.setPosition (block[1]);
        osc.setPan (block[2] * 1.0e-5f);
        osc.setWTMode (block[3] > 0.0f ? WTMode::Scan : WTMode::Morph);
        right.resize (block.size());
        osc.process (block.data(), right.data(), static_cast<int> (block.size()));
    });

    for (float hz : { std::numeric_limits<float>::infinity(), -1000.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        osc.setFrequency (hz);
        const auto out = render (osc, 64);
        EXPECT_TRUE (signal_measure::allFinite (out.left)) << hz;
    }
}

//==============================================================================
namespace
{
// A saw of as many harmonics as stay below 0.45 x the rate at `topHz`: its own reads do not alias.
std::vector<float> bandLimitedSaw (double topHz, double sampleRate)
{
    const int harmonics = std::max (1, static_cast<int> (0.45 * sampleRate / topHz));
    return test_wavetables::make ([harmonics] (int, int s) {
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin (2.0 * M_PI * h * s / 2048.0) / h;
        return static_cast<float> (0.5 * v);
    });
}

// A saw synced to a master at masterHz, its own pitch `ratio` times the master's; neither drifts.
std::vector<float> renderSyncedSaw (const std::vector<float>& saw, double sampleRate, double masterHz, float ratio,
                                    WavetableOscillator::SyncRestart restart)
{
    auto osc = makeOscillator (saw.data(), sampleRate);
    osc.setFrequency (static_cast<float> (masterHz * ratio));
    const auto masterStep = static_cast<float> (masterHz / (4.0 * sampleRate));
    constexpr int block = 256, length = 32768;
    std::vector<float> out (static_cast<size_t> (length));
    float masterPhase = 0.0f;
    for (int start = 0; start < length; start += block)
        masterPhase = osc.renderSynced (out.data() + start, block, masterPhase, masterStep, restart);
    return out;
}
} // namespace

// A synced saw at points across an octave above its master, at the top of the keyboard: the band-limited restart
// leaves far less power away from the master's harmonics than a restart that falls where it happens. The saw has
// only the harmonics its highest pitch keeps below Nyquist, so what is measured is the restart's alias.
TEST (WavetableOscillator, SyncedRestartAliasesFarLessThanANaiveOne)
{
    const float ratios[] = { 1.13f, 1.41f, 1.68f, 1.97f };
    for (const double sampleRate : { 44100.0, 48000.0 })
        for (const int note : { 84, 90, 96, 102, 108 })
        {
            const double masterHz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            const auto saw = bandLimitedSaw (2.0 * masterHz, sampleRate);
            double naive = 0.0, bandLimited = 0.0;
            for (const float ratio : ratios)
            {
                using Restart = WavetableOscillator::SyncRestart;
                naive += signal_measure::inharmonicFraction (renderSyncedSaw (saw, sampleRate, masterHz, ratio, Restart::Naive),
                                                             masterHz, sampleRate);
                bandLimited += signal_measure::inharmonicFraction (
                    renderSyncedSaw (saw, sampleRate, masterHz, ratio, Restart::BandLimited), masterHz, sampleRate);
            }
            const double naiveDb = 10.0 * std::log10 (naive / 4.0), bandLimitedDb = 10.0 * std::log10 (bandLimited / 4.0);
            std::printf ("sync alias at %.1f kHz, note %d: naive %.1f dB, band-limited %.1f dB\n", sampleRate / 1000.0,
                         note, naiveDb, bandLimitedDb);
            EXPECT_LT (bandLimitedDb, naiveDb - 4.0) << sampleRate << " Hz, note " << note;
        }
}

// Hard sync restarts the phase on the master's cycle: the output repeats with the master's period whatever the
// slave's own pitch, and a silent master step (0) leaves it free.
TEST (WavetableOscillator, SyncedPhaseRestartsWithEveryMasterCycle)
{
    const auto ramp = test_wavetables::phaseRampTable();
    auto osc = makeOscillator (ramp.data());
    osc.setFrequency (48000.0f * 4.0f * 0.003f); // 0.003 of a cycle per sub-sample
    std::vector<float> sums (400);
    // The master completes a cycle every 100 output samples, starting just short of its end.
    const float endPhase = osc.renderSynced (sums.data(), 400, 0.99f, 0.0025f, WavetableOscillator::SyncRestart::Naive);
    EXPECT_NEAR (endPhase, 0.99f, 1.0e-3f);
    // Just after each restart the read phase is small again; in between it climbs by 4 x 0.003 per sample.
    for (const int restartSample : { 1, 101, 201, 301 })
    {
        // (the master's sum of steps may land the restart a read later)
        EXPECT_LT (sums[static_cast<size_t> (restartSample + 1)] * 0.25f, 0.02f) << restartSample;
        EXPECT_NEAR (sums[static_cast<size_t> (restartSample + 50)] - sums[static_cast<size_t> (restartSample + 49)],
                     4.0f * 4.0f * 0.003f, 1.0e-3f);
    }
}
