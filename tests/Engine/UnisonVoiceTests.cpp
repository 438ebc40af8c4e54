#include "Engine/UnisonVoice.h"
#include "Engine/WavetableBank.h"

#include "common/BuiltInTables.h"
#include "common/InputBounds.h"
#include "common/SignalMeasure.h"
#include "common/TestWavetables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

const WavetableBank& bank() { return built_in_tables::bank(); }

struct Stereo
{
    std::vector<float> left, right;
};

Stereo render (UnisonVoice& voice, int numSamples, int blockSize = 256)
{
    Stereo out { std::vector<float> (static_cast<size_t> (numSamples)), std::vector<float> (static_cast<size_t> (numSamples)) };
    for (int start = 0; start < numSamples; start += blockSize)
        voice.process (out.left.data() + start, out.right.data() + start, std::min (blockSize, numSamples - start));
    return out;
}

std::unique_ptr<UnisonVoice> makeVoice (const float* table, int count, float detune, float width, float hz = 440.0f)
{
    auto voice = std::make_unique<UnisonVoice>();
    voice->prepare (rate, 256);
    voice->setTableData (table);
    voice->setNumVoices (count);
    voice->setDetune (detune);
    voice->setWidth (width);
    voice->setFrequency (hz);
    voice->triggerNote();
    return voice;
}

double cents (double ratio) { return 1200.0 * std::log2 (ratio); }

// The drift moves each oscillator by at most 2.5 cents.
constexpr double driftCents = 2.6;
} // namespace

TEST (UnisonVoice, ASingleOscillatorPlaysTheBaseFrequencyInTheCentre)
{
    auto voice = makeVoice (bank().getTableData (0), 1, 1.0f, 1.0f);
    const auto out = render (*voice, 48000);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_NEAR (out.left[i], out.right[i], 1.0e-6f);
    EXPECT_LT (std::abs (cents (signal_measure::frequencyByZeroCrossings (out.left, rate) / 440.0)), driftCents);
}

TEST (UnisonVoice, TwoOscillatorsSpreadAHundredCentsEitherSideAndPanHard)
{
    for (float detune : { 1.0f, 2.0f }) // 2 is stored as 1
    {
        auto voice = makeVoice (bank().getTableData (0), 2, detune, 1.0f);
        const auto out = render (*voice, 48000);
        EXPECT_NEAR (cents (signal_measure::frequencyByZeroCrossings (out.left, rate) / 440.0), -100.0, driftCents);
        EXPECT_NEAR (cents (signal_measure::frequencyByZeroCrossings (out.right, rate) / 440.0), 100.0, driftCents);
    }

    // Width -1 is stored as 0: both oscillators in the centre, so both channels carry the same mix.
    auto centred = makeVoice (bank().getTableData (0), 2, 1.0f, -1.0f);
    const auto out = render (*centred, 4096);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_NEAR (out.left[i], out.right[i], 1.0e-6f);
}

TEST (UnisonVoice, ThreeOscillatorsSitAtMinusZeroAndPlusFiftyCentsAcrossTheWidth)
{
    auto voice = makeVoice (bank().getTableData (0), 3, 0.5f, 0.4f);
    const auto out = render (*voice, 96000);

    const double pans[] = { -0.4, 0.0, 0.4 };
    for (int i = 0; i < 3; ++i)
    {
        const double hz = 440.0 * std::exp2 ((i - 1) * 50.0 / 1200.0);
        const double l = signal_measure::toneAmplitude (out.left.data(), 96000, hz, rate);
        const double r = signal_measure::toneAmplitude (out.right.data(), 96000, hz, rate);
        const double angle = (pans[i] + 1.0) * 0.5 * 1.5707963;
        EXPECT_GT (l + r, 0.05) << "no tone at " << hz;
        EXPECT_NEAR (l / r, std::cos (angle) / std::sin (angle), 0.05) << "oscillator " << i;
    }
}

TEST (UnisonVoice, EightOscillatorsWithoutDetuneAllPlayTheBaseFrequency)
{
    auto voice = makeVoice (bank().getTableData (0), 8, 0.0f, 0.0f);
    const auto out = render (*voice, 48000);
    EXPECT_LT (std::abs (cents (signal_measure::frequencyByZeroCrossings (out.left, rate) / 440.0)), driftCents);

    // Phase-aligned at the note start, so the stack sums to one oscillator's level (the drift has not yet moved
    // them apart within 5 ms).
    EXPECT_NEAR (signal_measure::peak (out.left.data(), 240) + signal_measure::peak (out.right.data(), 240), 2 * 0.7071, 0.03);
}

// Each oscillator's block gain is (1 + s x depth) / N with a depth of at most 2 %; both render paths
// (small blocks oscillator by oscillator, large ones from the shared frame) must apply it.
TEST (UnisonVoice, EachOscillatorsGainStaysWithinTwoPercentOfOneOverN)
{
    const auto ones = test_wavetables::constantTable (1.0f);
    for (int blockSize : { 16, 256 })
    {
        auto pair = makeVoice (ones.data(), 2, 0.0f, 1.0f); // hard left and hard right: one oscillator per side
        const auto two = render (*pair, 48000, blockSize);
        for (size_t i = 0; i < two.left.size(); ++i)
        {
            ASSERT_GE (two.left[i], 0.98f / 2) << blockSize;
            ASSERT_LE (two.left[i], 1.02f / 2) << blockSize;
            ASSERT_GE (two.right[i], 0.98f / 2) << blockSize;
            ASSERT_LE (two.right[i], 1.02f / 2) << blockSize;
        }

        auto four = makeVoice (ones.data(), 4, 0.0f, 0.0f);
        const auto sum = render (*four, 48000, blockSize);
        for (float v : sum.left)
        {
            ASSERT_GE (v, 0.98f * 0.70710677f) << blockSize;
            ASSERT_LE (v, 1.02f * 0.70710677f) << blockSize;
        }
    }
}

TEST (UnisonVoice, EveryNoteDrawsNewDriftAndAnEmptyBlockTouchesNothing)
{
    const auto ones = test_wavetables::constantTable (1.0f);
    auto voice = makeVoice (ones.data(), 1, 0.0f, 0.0f);
    std::vector<float> firstBlocks;
    for (int note = 0; note < 3; ++note)
    {
        voice->triggerNote();
        firstBlocks.push_back (render (*voice, 64).left[0]);
    }
    EXPECT_NE (firstBlocks[0], firstBlocks[1]);
    EXPECT_NE (firstBlocks[1], firstBlocks[2]);

    std::vector<float> l (8, 7.0f), r (8, 7.0f);
    voice->process (l.data(), r.data(), 0);
    EXPECT_EQ (l, std::vector<float> (8, 7.0f));
    EXPECT_EQ (r, std::vector<float> (8, 7.0f));
}

TEST (UnisonVoice, ScanPositionsBelongToEachOscillatorAndOnlyRenderedOnesAdvance)
{
    const auto table = test_wavetables::frameIndexTable(); // a read returns the scan position
    auto voice = makeVoice (table.data(), 1, 0.0f, 1.0f, 0.0f);
    voice->setWTMode (WTMode::Scan);
    voice->setPosition (0.25f);
    render (*voice, 24000); // the lone oscillator has swept half the table

    voice->setNumVoices (2); // oscillator 0 hard left, the newcomer hard right
    const auto out = render (*voice, 256);
    EXPECT_NEAR (out.left[0] / 0.5f, 0.5f, 0.02f);
    EXPECT_NEAR (out.right[0] / 0.5f, 0.0f, 0.02f);
}

namespace
{
std::vector<float> singleOscillator (const float* table, float position, float hz, int numSamples)
{
    WavetableOscillator single;
    single.prepare (rate, 512);
    single.setTableData (table);
    single.setPosition (position);
    single.setFrequency (hz);
    single.setPan (0.0f);
    std::vector<float> l (static_cast<size_t> (numSamples)), r (static_cast<size_t> (numSamples));
    single.process (l.data(), r.data(), numSamples);
    return l;
}

struct Fit
{
    double scale, residual;
};

// Least-squares gain of `reference` in `signal` and the relative residual after removing it.
Fit fitGain (const std::vector<float>& signal, const std::vector<float>& reference)
{
    double cross = 0.0, energy = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        cross += static_cast<double> (signal[i]) * reference[i];
        energy += static_cast<double> (reference[i]) * reference[i];
    }
    const double scale = cross / energy;
    double residual = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
        residual += std::pow (signal[i] - scale * reference[i], 2.0);
    return { scale, std::sqrt (residual / energy) };
}
} // namespace

// A lone oscillator's drift within one block is one gain and one pitch offset; with both fitted, either render
// path (oscillator by oscillator for small blocks, the shared frame for large ones, mixed in full or only
// where the block reads it) must match a plain oscillator to float rounding. One block each, so the drift cannot move in between.
TEST (UnisonVoice, OneOscillatorMatchesAPlainOscillatorOnBothRenderPaths)
{
    const float* table = bank().getTableData (4);
    const struct
    {
        float hz;
        int numSamples;
    } cases[] = { { 330.0f, 64 }, { 20.0f, 2400 }, { 330.0f, 2400 }, { 55.0f, 256 }, { 2500.0f, 100 } };

    for (const auto& c : cases)
    {
        auto voice = makeVoice (table, 1, 0.0f, 0.0f, c.hz);
        voice->setPosition (0.37f);
        const auto stack = render (*voice, c.numSamples, c.numSamples).left;

        // Coarse search over the drift's range, then a fine one around the best offset.
        Fit best { 0.0, 1.0e9 };
        double bestCents = 0.0;
        for (double step : { 0.02, 0.0002 })
        {
            const double centre = bestCents;
            const double span = step == 0.02 ? driftCents : 100 * step;
            for (double cents = centre - span; cents <= centre + span; cents += step)
            {
                const auto hz = c.hz * static_cast<float> (std::exp2 (cents / 1200.0));
                const auto fit = fitGain (stack, singleOscillator (table, 0.37f, hz, c.numSamples));
                if (fit.residual < best.residual)
                {
                    best = fit;
                    bestCents = cents;
                }
            }
        }
        EXPECT_NEAR (best.scale, 1.0, 0.021) << c.hz << " Hz";
        EXPECT_LT (best.residual, 1.0e-4) << c.hz << " Hz, " << c.numSamples << " samples";
    }
}

// The stack must sound like its oscillators summed, whichever render path count and block size choose. Each
// oscillator drifts by its own unknown pitch and gain, so this checks shape and level over the first block.
TEST (UnisonVoice, StackMatchesASingleOscillatorOnEveryRenderPath)
{
    const float* table = bank().getTableData (6);
    const struct
    {
        int count, blockSize;
        float position;
    } cases[] = { { 1, 16, 0.37f }, { 1, 256, 0.37f }, { 2, 256, 0.37f }, { 3, 256, 0.37f }, { 4, 256, 0.37f },
                  { 5, 256, 0.37f }, { 6, 256, 0.37f }, { 7, 37, 0.37f }, { 8, 256, 0.37f }, { 8, 256, 0.0f },
                  { 8, 256, 1.0f }, { 8, 1000, 0.61f } };

    for (const auto& c : cases)
    {
        auto voice = makeVoice (table, c.count, 0.0f, 0.0f, 110.0f);
        voice->setPosition (c.position);
        const auto fit = fitGain (render (*voice, 256, c.blockSize).left, singleOscillator (table, c.position, 110.0f, 256));
        EXPECT_NEAR (fit.scale, 1.0, 0.021) << c.count << " oscillators, block " << c.blockSize;
        EXPECT_LT (fit.residual, 4.0e-3) << c.count << " oscillators, block " << c.blockSize;
    }
}

// A frame read whole and unmixed is kept from one block to the next; a new table or position must still be heard
// from the block it is set in.
TEST (UnisonVoice, AHeldFrameFollowsANewTableOrPosition)
{
    const float* first = bank().getTableData (1);  // saw
    const float* second = bank().getTableData (3); // spectral
    auto voice = makeVoice (first, 8, 0.0f, 0.0f, 55.0f);
    voice->setPosition (0.0f);
    const struct
    {
        const float* table;
        float position;
    } blocks[] = { { first, 0.0f }, { first, 0.0f }, { second, 1.0f }, { second, 0.0f } };

    int done = 0;
    for (const auto& block : blocks)
    {
        voice->setTableData (block.table, false); // generated tables: never rewritten
        voice->setPosition (block.position);
        const auto out = render (*voice, 256).left;
        done += 256;
        const auto whole = singleOscillator (block.table, block.position, 55.0f, done);
        const std::vector<float> reference (whole.end() - 256, whole.end());
        const auto fit = fitGain (out, reference);
        // The shape after the best gain: a stale frame leaves 0.2 or more, the oscillators' drift alone under 0.05.
        EXPECT_LT (fit.residual, 0.1) << "block ending at " << done;
    }
}

TEST (UnisonVoice, StaysFiniteForExtremeControlValues)
{
    UnisonVoice voice;
    voice.prepare (rate, 512);
    voice.setTableData (bank().getTableData (1));
    std::vector<float> right;

    input_bounds::expectFiniteForBoundedInputs ([&] (std::vector<float>& block) {
        voice.setFrequency (block[0]);
        voice.setNumVoices (static_cast<int> (block[1]));
        voice.setDetune (block[2]);
        voice.setWidth (block[3]);
        voice.setPosition (block[4]);
        voice.setWTMode (block[5] > 0.5f ? WTMode::Scan : WTMode::Single);
        voice.triggerNote();
        right.resize (block.size());
        voice.process (block.data(), right.data(), static_cast<int> (block.size()));
    });
}

namespace
{
// Lone scanning oscillators of many voices share lanes: rendered together they must give each stack exactly what
// it gives alone, whatever else stands between them (a wider stack, another table, another scan rate) and for
// blocks of every length.
TEST (UnisonVoice, LoneScanningStacksRenderedTogetherMatchEachRenderedAlone)
{
    struct Setup
    {
        int table, count;
        float position, hz;
    };
    const Setup setups[] = { { 8, 1, 0.6f, 110.0f }, { 8, 1, 0.6f, 220.0f }, { 8, 4, 0.6f, 330.0f },
                             { 8, 1, 0.6f, 440.0f }, { 3, 1, 0.6f, 550.0f }, { 8, 1, 0.6f, 660.0f },
                             { 8, 1, 0.9f, 770.0f }, { 8, 1, 0.6f, 880.0f }, { 8, 1, 0.6f, 990.0f },
                             { 8, 1, 0.6f, 1100.0f }, { 8, 1, 0.6f, 1210.0f } };
    std::vector<UnisonVoice> together, alone;
    for (const auto& s : setups)
    {
        UnisonVoice stack;
        stack.prepare (rate, 256);
        stack.setTableData (bank().getTableData (s.table), false);
        stack.setWTMode (WTMode::Scan);
        stack.setPosition (s.position);
        stack.setNumVoices (s.count);
        stack.setDetune (0.3f);
        stack.setFrequency (s.hz);
        stack.setPhaseMode (PhaseMode::Random);
        stack.triggerNote();
        together.push_back (stack);
        alone.push_back (stack);
    }

    const auto stacks = together.size();
    std::vector<Stereo> outTogether (stacks), outAlone (stacks);
    for (const int n : { 256, 37, 1, 200, 256 })
    {
        std::vector<UnisonVoice::Target> targets;
        for (size_t k = 0; k < stacks; ++k)
        {
            for (auto* out : { &outTogether[k], &outAlone[k] })
            {
                out->left.assign (static_cast<size_t> (n), -1.0f);
                out->right.assign (static_cast<size_t> (n), -1.0f);
            }
            targets.push_back ({ &together[k], outTogether[k].left.data(), outTogether[k].right.data() });
            alone[k].process (outAlone[k].left.data(), outAlone[k].right.data(), n);
        }
        UnisonVoice::processAll (targets.data(), static_cast<int> (targets.size()), n);
        for (size_t k = 0; k < stacks; ++k)
        {
            ASSERT_EQ (outTogether[k].left, outAlone[k].left) << "stack " << k << ", block of " << n;
            ASSERT_EQ (outTogether[k].right, outAlone[k].right) << "stack " << k << ", block of " << n;
        }
    }
}
} // namespace

// Each synced oscillator follows the master oscillator nearest its own place across the spread.
TEST (UnisonVoice, SyncedOscillatorsFollowTheMasterNearestTheirPlace)
{
    struct Case
    {
        int slave, slaveCount, masterCount, followed;
    };
    for (const auto c : { Case { 0, 1, 1, 0 }, Case { 5, 8, 1, 0 }, Case { 0, 1, 3, 1 }, Case { 0, 1, 8, 4 },
                          Case { 0, 8, 8, 0 }, Case { 3, 8, 8, 3 }, Case { 7, 8, 8, 7 }, Case { 1, 3, 8, 4 },
                          Case { 2, 3, 8, 7 }, Case { 4, 8, 2, 1 }, Case { 3, 8, 2, 0 } })
        EXPECT_EQ (UnisonVoice::followedVoice (c.slave, c.slaveCount, c.masterCount), c.followed)
            << c.slave << " of " << c.slaveCount << " on " << c.masterCount;
}

// Sync and FM read the table one sub-sample at a time on every processor; the master they follow renders on the
// lane kernels, which give the same samples on every set: so do they.
TEST (UnisonVoice, SyncAndFmRenderTheSameOnEveryLaneSet)
{
    const auto master = makeVoice (bank().getTableData (1), 3, 0.4f, 1.0f, 220.0f);
    const auto slave = makeVoice (bank().getTableData (1), 2, 0.2f, 1.0f, 370.0f);
    const auto renderWith = [&] (const OscillatorLanes& lanes) {
        auto m = *master, s = *slave, carrier = *master;
        m.useLanes (lanes);
        s.useLanes (lanes);
        carrier.useLanes (lanes);
        std::vector<float> out (6 * 256 * 4);
        for (int b = 0; b < 4; ++b)
        {
            float* o = out.data() + 6 * 256 * b;
            const auto phases = m.oscillatorPhases();
            m.process (o, o + 256, 256);
            s.processSynced (o + 512, o + 768, 256, m, phases);
            carrier.processModulated (o + 1024, o + 1280, 256, s, 2.5f, 1.0f + static_cast<float> (b), 2.0f + static_cast<float> (b));
        }
        return out;
    };
    const auto reference = renderWith (OscillatorLanes::sse2());
    EXPECT_GT (signal_measure::peak (reference), 0.1);
    for (const auto* set : { OscillatorLanes::avx2Gathers(), OscillatorLanes::avx2Loads() })
        if (set != nullptr)
            EXPECT_EQ (renderWith (*set), reference) << set->name;
}
