#include "Engine/WavetableBank.h"
#include "Engine/WavetableOscillator.h"

#include "common/BuiltInTables.h"
#include "common/InputBounds.h"
#include "common/SignalMeasure.h"
#include "common/TestWavetables.h"

#include <gtest/gtest.h>

#include <cmath>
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
