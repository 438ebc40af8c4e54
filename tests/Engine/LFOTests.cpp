/*
 * Exercises the LFO one sample at a time: the value of each shape at set phases, free and
 * tempo-synced rates, the fade-in after a note on, the Free, Retrig and OneShot trigger modes, the
 * two random shapes, block processing and finite output under extreme settings. Each test builds
 * fresh LFOs with makeLFO, pulls samples with getNextSample, render or processBlock, and compares
 * them with fixed values, with a zero-crossing frequency measurement, or with a twin LFO stepped
 * one sample at a time.
 */
#include "Engine/LFO.h"

#include "common/InputBounds.h"
#include "common/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Prepares the LFO for the sample rate first and then sets shape, rate and trigger mode. The
// defaults are 48 kHz and Free mode, and the mode is passed as its int value.
LFO makeLFO (LFOShape shape, float rate, double sampleRate = 48000.0,
             LFOTriggerMode mode = LFOTriggerMode::Free)
{
    LFO lfo;
    lfo.prepare (sampleRate);
    lfo.setShape (shape);
    lfo.setRate (rate);
    lfo.setTriggerMode (static_cast<int> (mode));
    return lfo;
}

// Calls getNextSample n times, so it advances the LFO's state by n samples. n must not be
// negative, since it becomes a size_t.
std::vector<float> render (LFO& lfo, int n)
{
    std::vector<float> out (static_cast<size_t> (n));
    for (auto& v : out)
        v = lfo.getNextSample();
    return out;
}
} // namespace

TEST (LFOShapes, ValuesAtQuarterPhases)
{
    struct Case
    {
        LFOShape shape;
        float expected[4]; // at phases 0, 0.25, 0.5, 0.75
    };
    // The last case casts 7 to LFOShape and expects 0 at every phase.
    const Case cases[] {
        { LFOShape::Sine, { 0.0f, 1.0f, 0.0f, -1.0f } },    { LFOShape::Tri, { -1.0f, 0.0f, 1.0f, 0.0f } },
        { LFOShape::Saw, { -1.0f, -0.5f, 0.0f, 0.5f } },    { LFOShape::Ramp, { 1.0f, 0.5f, 0.0f, -0.5f } },
        { LFOShape::Square, { 1.0f, 1.0f, -1.0f, -1.0f } }, { static_cast<LFOShape> (7), { 0.0f, 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        // A quarter cycle per sample steps exactly through the four phases.
        auto lfo = makeLFO (c.shape, 12000.0f);
        // At 12000 Hz and 48 kHz the phase grows by 0.25 per sample, so every fourth sample wraps.
        // Three cycles check that each wrap lands back exactly on phase 0.
        for (int cycle = 0; cycle < 3; ++cycle)
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR (lfo.getNextSample(), c.expected[i], 1e-6f)
                    << "shape " << static_cast<int> (c.shape) << ", quarter " << i;
    }
}

TEST (LFORate, FreeRateAndTempoSyncAt120BPM)
{
    struct Case
    {
        bool sync;
        float rateOrDivision;
        double expectedHz;
    };
    // The synced cases expect the value to be floored and held between 0 and 5, with each step
    // doubling the rate. At 120 BPM step 1 gives 1 Hz, so 2.7 falls to step 2 (2 Hz), 3.99 to step
    // 3 (4 Hz), 8.0 is held at step 5 (16 Hz) and 0.03125 falls to step 0 (0.5 Hz).
    const Case cases[] { { false, 3.0f, 3.0 }, { true, 0.5f, 0.5 }, { true, 0.03125f, 0.5 }, { true, 1.0f, 1.0 },
                         { true, 2.7f, 2.0 },  { true, 3.99f, 4.0 }, { true, 4.0f, 8.0 },     { true, 5.0f, 16.0 },
                         { true, 8.0f, 16.0 } };

    for (const auto& c : cases)
    {
        // While synced the free rate is set to 7 Hz, a value that must not show up in the measured
        // frequency.
        auto lfo = makeLFO (LFOShape::Sine, c.sync ? 7.0f : c.rateOrDivision);
        lfo.setHostBPM (120.0);
        lfo.setTempoSync (c.sync);
        lfo.setSyncDivision (c.rateOrDivision);
        // Nine seconds are rendered, and the tolerance is 0.2 % of the expected rate.
        const auto out = render (lfo, 48000 * 9);
        EXPECT_NEAR (signal_measure::frequencyByZeroCrossings (out, 48000.0), c.expectedHz, 0.002 * c.expectedHz)
            << "sync " << c.sync << ", value " << c.rateOrDivision;
    }
}

TEST (LFORate, RateIsIgnoredWhileSyncedAndAppliedWhenSyncEnds)
{
    // The LFO is synced before setRate (10.0f), so the 10 Hz rate must wait until sync is turned
    // off.
    auto lfo = makeLFO (LFOShape::Sine, 1.0f);
    lfo.setHostBPM (120.0);
    lfo.setSyncDivision (2.0f); // one beat: 2 Hz
    lfo.setTempoSync (true);
    lfo.setRate (10.0f);
    EXPECT_NEAR (signal_measure::frequencyByZeroCrossings (render (lfo, 48000 * 4), 48000.0), 2.0, 0.01);

    lfo.setHostBPM (60.0); // a tempo change reaches a synced LFO at once
    EXPECT_NEAR (signal_measure::frequencyByZeroCrossings (render (lfo, 48000 * 4), 48000.0), 1.0, 0.01);

    lfo.setTempoSync (false);
    EXPECT_NEAR (signal_measure::frequencyByZeroCrossings (render (lfo, 48000 * 2), 48000.0), 10.0, 0.02);
}

TEST (LFOFade, LinearFadeInAfterNoteOn)
{
    // Square stays at +1 for the first half cycle, so the output is the fade gain itself.
    auto lfo = makeLFO (LFOShape::Square, 0.01f, 48000.0, LFOTriggerMode::Retrig);
    // With a one-second fade at 48 kHz the gain is i / 48000: 0.25 at sample 12000, 0.5 at 24000,
    // and exactly 1 from 48000 on. At 0.01 Hz the square's half cycle lasts 50 s, far longer than
    // the 60000 samples rendered.
    lfo.setFadeIn (1.0f);
    lfo.noteOn();
    const auto out = render (lfo, 60000);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_FLOAT_EQ (out[24000], 0.5f);
    EXPECT_FLOAT_EQ (out[12000], 0.25f);
    for (size_t i = 48000; i < out.size(); ++i)
        ASSERT_EQ (out[i], 1.0f) << i;

    // Every note on restarts the fade, in every mode.
    lfo.setTriggerMode (static_cast<int> (LFOTriggerMode::Free));
    lfo.noteOn();
    EXPECT_EQ (lfo.getNextSample(), 0.0f);

    // No fade: full level from the first sample.
    auto plain = makeLFO (LFOShape::Square, 0.01f);
    // setFadeIn is never called here, so the default must mean no fade.
    plain.noteOn();
    EXPECT_EQ (plain.getNextSample(), 1.0f);
}

TEST (LFOTrigger, FreeModeKeepsThePhaseRetrigRestartsAtTheOffset)
{
    auto freeRunning = makeLFO (LFOShape::Saw, 12000.0f); // a quarter cycle per sample
    // Two samples move the phase by half a cycle. In Free mode noteOn leaves it there, so the Saw
    // reads 0 instead of restarting.
    freeRunning.setPhaseOffset (90.0f);
    render (freeRunning, 2);
    freeRunning.noteOn();
    EXPECT_FLOAT_EQ (freeRunning.getNextSample(), 0.0f); // phase 0.5: ran on from where it stood

    // In Retrig mode a 90° offset starts the phase at a quarter cycle, where Sine reads 1. The
    // 1000 samples before noteOn move it well away from that point.
    auto retrig = makeLFO (LFOShape::Sine, 2.0f, 48000.0, LFOTriggerMode::Retrig);
    retrig.setPhaseOffset (90.0f);
    render (retrig, 1000);
    retrig.noteOn();
    EXPECT_FLOAT_EQ (retrig.getNextSample(), 1.0f);

    // reset returns the phase to the offset too.
    render (retrig, 777);
    retrig.reset();
    EXPECT_FLOAT_EQ (retrig.getNextSample(), 1.0f);
}

TEST (LFOTrigger, OneShotRunsOneCycleThenHoldsZero)
{
    auto lfo = makeLFO (LFOShape::Square, 2.0f, 48000.0, LFOTriggerMode::OneShot);

    // About 24000 samples: the cycle ends where the accumulated single-precision phase first reaches 1.
    int expectedLength = 0;
    // Repeats the LFO's single-precision steps of 2/48000 until the phase reaches 1, so
    // expectedLength includes the same rounding the LFO meets.
    for (float phase = 0.0f; phase < 1.0f; phase += 2.0f / 48000.0f)
        ++expectedLength;
    EXPECT_NEAR (expectedLength, 24000, 5);

    // A second noteOn must restart the cycle after it has been holding zero. The run of nonzero
    // samples is counted because Square never outputs 0 while the cycle runs.
    for (int note = 0; note < 2; ++note)
    {
        lfo.noteOn();
        const auto out = render (lfo, 40000);
        int running = 0;
        while (running < static_cast<int> (out.size()) && out[static_cast<size_t> (running)] != 0.0f)
            ++running;
        EXPECT_EQ (running, expectedLength);
        for (size_t i = static_cast<size_t> (running); i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.0f) << i;
    }
}

TEST (LFOTrigger, FullTurnOffsetStartsAtTheEndOfTheCycle)
{
    auto lfo = makeLFO (LFOShape::Saw, 1.0f, 48000.0, LFOTriggerMode::Retrig);
    // A 360° offset starts the phase at 1.0, where Saw reads +1, instead of folding it to 0 first.
    lfo.setPhaseOffset (360.0f);
    lfo.noteOn();
    EXPECT_FLOAT_EQ (lfo.getNextSample(), 1.0f);
    EXPECT_NEAR (lfo.getNextSample(), -1.0f, 1e-3f); // wrapped on the first sample

    // In OneShot mode the same offset gives one sample at the end of the cycle, then zero at once.
    auto oneShot = makeLFO (LFOShape::Saw, 1.0f, 48000.0, LFOTriggerMode::OneShot);
    oneShot.setPhaseOffset (360.0f);
    oneShot.noteOn();
    EXPECT_FLOAT_EQ (oneShot.getNextSample(), 1.0f);
    EXPECT_EQ (oneShot.getNextSample(), 0.0f);
}

TEST (LFORandom, SampleAndHoldChangesOnlyAfterAWrap)
{
    // A saw in lock-step marks the wraps: it falls on the sample after each one.
    auto sh = makeLFO (LFOShape::SampleHold, 441.0f, 44100.0);
    auto saw = makeLFO (LFOShape::Saw, 441.0f, 44100.0);
    float held = sh.getNextSample();
    float lastSaw = saw.getNextSample();
    EXPECT_EQ (held, 0.0f);

    int changes = 0, wraps = 0;
    std::vector<float> values;
    for (int i = 0; i < 44100; ++i)
    {
        const float v = sh.getNextSample();
        const float s = saw.getNextSample();
        const bool wrapped = s < lastSaw;
        wraps += wrapped ? 1 : 0;
        if (v != held)
        {
            ++changes;
            ASSERT_TRUE (wrapped) << "changed without a wrap at " << i;
            values.push_back (v);
        }
        // Held values must lie in [-1, 1), with 1 itself excluded.
        ASSERT_GE (v, -1.0f);
        ASSERT_LT (v, 1.0f);
        held = v;
        lastSaw = s;
    }
    EXPECT_NEAR (wraps, 441, 1);
    EXPECT_GE (changes, wraps - 2); // two equal draws in a row are possible but rare
    // An RMS above 0.4 shows that the held values are spread out, not bunched near zero.
    EXPECT_GT (signal_measure::rms (values), 0.4);

    // The held value survives a note on (the retrigger keeps the next sample clear of a wrap).
    sh.setTriggerMode (static_cast<int> (LFOTriggerMode::Retrig));
    // The first noteOn puts the phase at a Retrig start, and the sample taken there becomes the
    // reference. The second noteOn returns to the same point, so the held value must repeat.
    sh.noteOn();
    const float beforeNote = sh.getNextSample();
    sh.noteOn();
    EXPECT_EQ (sh.getNextSample(), beforeNote);
    EXPECT_NE (beforeNote, 0.0f);
}

TEST (LFORandom, SmoothRandGlidesAndRestartsFromZero)
{
    // At 20 Hz a cycle lasts 2400 samples. The first target stays at 0 until a wrap, so a note on
    // starts from silence.
    auto lfo = makeLFO (LFOShape::SmoothRand, 20.0f, 48000.0, LFOTriggerMode::Retrig);
    lfo.noteOn();
    EXPECT_EQ (lfo.getNextSample(), 0.0f); // target 0 until the first wrap

    float last = 0.0f, maxStep = 0.0f;
    const auto out = render (lfo, 48000);
    for (const float v : out)
    {
        maxStep = std::max (maxStep, std::abs (v - last));
        ASSERT_LE (std::abs (v), 1.0f);
        last = v;
    }
    EXPECT_LE (maxStep, 0.02f); // 1 % of at most a full-scale distance
    // An RMS above 0.1 rules out an output stuck near zero.
    EXPECT_GT (signal_measure::rms (out), 0.1);

    lfo.noteOn();
    EXPECT_EQ (lfo.getNextSample(), 0.0f);
}

TEST (LFOBlock, ProcessBlockReturnsTheLastOfNSamples)
{
    // Both twins use a 0.01 s fade (480 samples), so several blocks land inside the ramp.
    for (const auto shape : { LFOShape::Sine, LFOShape::Tri, LFOShape::Square })
    {
        auto a = makeLFO (shape, 3.3f);
        auto b = makeLFO (shape, 3.3f);
        a.setFadeIn (0.01f);
        b.setFadeIn (0.01f);
        // n values of 0 and -4 must still advance exactly one sample, matching the max (n, 1)
        // single steps taken from b.
        for (const int n : { 256, 1, 0, -4, 100 })
        {
            float expected = 0.0f;
            for (int i = 0; i < std::max (n, 1); ++i)
                expected = b.getNextSample();
            ASSERT_EQ (a.processBlock (n), expected) << "shape " << static_cast<int> (shape) << ", n " << n;
        }
    }
}

// A block jumps the phase ahead in one go where single steps would all round alike; it must land
// exactly where the single steps do, over many wraps, whatever the rate, offset, trigger and fade.
TEST (LFOBlock, LongBlocksMatchSingleSamplesBitForBit)
{
    struct Case
    {
        float rate, offsetDegrees, fadeSeconds;
        LFOTriggerMode mode;
    };
    // The cases cover a negative rate, a zero rate, rates above half the sample rate, offsets
    // beyond one turn and below zero, a denormal-sized offset, and a fade far longer than the
    // test.
    const Case cases[] = {
        { 1.0f, 0.0f, 0.0f, LFOTriggerMode::Free },         { 3.3f, 90.0f, 0.01f, LFOTriggerMode::Retrig },
        { 0.05f, 359.99f, 1.0f, LFOTriggerMode::Free },     { 17.77f, 12.5f, 0.0f, LFOTriggerMode::OneShot },
        { 440.0f, 0.0f, 0.0f, LFOTriggerMode::Retrig },     { 1.0e-4f, 180.0f, 0.0f, LFOTriggerMode::Free },
        { 1.0e-9f, 45.0f, 0.0f, LFOTriggerMode::Free },     { 12000.0f, 720.0f, 0.002f, LFOTriggerMode::Retrig },
        { 47999.0f, -45.0f, 0.0f, LFOTriggerMode::Free },   { 70000.0f, 30.0f, 0.0f, LFOTriggerMode::Free },
        { -3.0f, 10.0f, 0.0f, LFOTriggerMode::Free },       { 0.0f, 200.0f, 0.5f, LFOTriggerMode::Retrig },
        { 6.0f, 1.0e-30f, 0.0f, LFOTriggerMode::OneShot },  { 2.0f, 0.0f, 400.0f, LFOTriggerMode::Free },
    };
    // The fixed seed gives the same block lengths on every run.
    std::mt19937 rng (21);
    std::uniform_int_distribution<int> blockLength (1, 700);

    for (const auto& c : cases)
        for (const auto shape : { LFOShape::Sine, LFOShape::Saw, LFOShape::Square })
        {
            SCOPED_TRACE (testing::Message() << "rate " << c.rate << ", offset " << c.offsetDegrees << ", shape "
                                             << static_cast<int> (shape));
            LFO blocks = makeLFO (shape, c.rate, 48000.0, c.mode), single = makeLFO (shape, c.rate, 48000.0, c.mode);
            for (auto* lfo : { &blocks, &single })
            {
                lfo->setPhaseOffset (c.offsetDegrees);
                lfo->setFadeIn (c.fadeSeconds);
                // reset comes after the offset and fade are set, so both twins start from the same
                // state.
                lfo->reset();
            }

            for (int b = 0; b < 400; ++b)
            {
                // noteOn fires at blocks 50, 147, 244 and 341 on both twins, so the block path
                // must also handle retriggering between blocks.
                if (b % 97 == 50)
                    for (auto* lfo : { &blocks, &single })
                        lfo->noteOn();

                const int n = blockLength (rng);
                float expected = 0.0f;
                for (int i = 0; i < n; ++i)
                    expected = single.getNextSample();
                ASSERT_EQ (blocks.processBlock (n), expected) << "block " << b << " of " << n;
            }
        }
}

TEST (LFOBounds, FiniteOutputForExtremeSettings)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The tempos include zero, negative, huge and NaN values.
    const double bpms[] { 120.0, 0.0, -120.0, 1.0e12, std::numeric_limits<double>::quiet_NaN() };

    for (int shape = 0; shape <= 7; ++shape)
    {
        for (const double bpm : bpms)
        {
            LFO lfo;
            lfo.prepare (44100.0);
            lfo.setShape (static_cast<LFOShape> (shape));
            lfo.setHostBPM (bpm);
            // shape % 3 cycles the trigger mode through the int values 0, 1 and 2.
            lfo.setTriggerMode (shape % 3);
            int n = 0;
            SCOPED_TRACE ("shape " + std::to_string (shape) + ", bpm " + std::to_string (bpm));

            // The block's values drive the rate; the other settings cycle through extremes.
            input_bounds::expectFiniteForBoundedInputs (
                [&] (std::vector<float>& block)
                {
                    // Each call takes the next extreme in turn for the sync division, the phase
                    // offset and the fade. Sync is on for every fourth call starting with the
                    // second, and noteOn fires on every fifth call.
                    const float extremes[] { 0.0f, 1.0e5f, -1.0e5f, inf, nan, 3.0e38f };
                    const float e = extremes[n % 6];
                    lfo.setTempoSync (n % 4 == 1);
                    lfo.setSyncDivision (e);
                    lfo.setPhaseOffset (e);
                    lfo.setFadeIn (e);
                    if (n++ % 5 == 0)
                        lfo.noteOn();
                    for (auto& v : block)
                    {
                        lfo.setRate (v);
                        v = lfo.getNextSample();
                    }
                    // The last value is replaced by processBlock over the block's full length, so
                    // the block path also sees the extreme settings.
                    block.back() = lfo.processBlock (static_cast<int> (block.size()));
                },
                128, 24);
        }
    }
}
