/*
 * Pins the envelope's shapes to sample counts: the squared default attack, the decay to a 0.7
 * sustain, velocity scaling of the peak, one-sample zero-length stages, a linear release from the
 * current level, the midpoints of the three curves, hold, looping, retrigger, stages shortened
 * mid-run, and finite output under extreme settings. run pulls samples one at a time, and prepared
 * returns an envelope already given its sample rate.
 */
#include "Engine/EnvelopeGenerator.h"

#include "common/InputBounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
std::vector<float> run (EnvelopeGenerator& env, int numSamples)
{
    std::vector<float> out (static_cast<size_t> (numSamples));
    for (auto& v : out)
        v = env.getNextSample();
    return out;
}

// prepare comes before any setter, and each test then changes the defaults it needs.
EnvelopeGenerator prepared (double sampleRate)
{
    EnvelopeGenerator env;
    env.prepare (sampleRate);
    return env;
}
} // namespace

TEST (EnvelopeGenerator, DefaultsRiseAsTSquaredDecayToSustainAndHold)
{
    auto env = prepared (44100.0);
    env.noteOn (1.0f);
    // The default attack lasts 441 samples at 44100. Samples 0 to 439 equal (i / 441) squared, and
    // the last one is exactly 1 rather than (440 / 441) squared.
    const auto attack = run (env, 441);
    for (int i = 0; i < 440; ++i)
        ASSERT_FLOAT_EQ (attack[static_cast<size_t> (i)], std::pow (static_cast<float> (i) / 441.0f, 2.0f)) << i;
    EXPECT_EQ (attack.back(), 1.0f);

    const auto decay = run (env, 4410);
    for (size_t i = 1; i < decay.size(); ++i)
        ASSERT_LT (decay[i], decay[i - 1]) << i;
    // The default decay ends on its 4410th sample: one sample before, the level is still above
    // 0.7, and on that sample it reaches 0.7.
    EXPECT_GT (decay[decay.size() - 2], 0.7f);
    EXPECT_FLOAT_EQ (decay.back(), 0.7f);

    for (float v : run (env, 20000))
        ASSERT_FLOAT_EQ (v, 0.7f);
    EXPECT_TRUE (env.isActive());
}

TEST (EnvelopeGenerator, VelocityScalesThePeakBySensitivity)
{
    const struct
    {
        // The cases fit peak = 1 - sensitivity × (1 - velocity): 0.2 at sensitivity 0.5 gives 1 -
        // 0.5 × 0.8 = 0.6, and 0.3 at sensitivity 1 gives 0.3.
        float velocity, sensitivity, peak;
    } cases[] = { { 0.2f, 0.5f, 0.6f }, { 0.2f, 0.0f, 1.0f }, { 0.9f, 0.0f, 1.0f }, { 0.3f, 1.0f, 0.3f } };

    for (const auto& c : cases)
    {
        auto env = prepared (48000.0);
        // With zero attack and decay the peak is the first sample and the sustain, 0.7 of the
        // peak, is the second.
        env.setAttack (0.0f);
        env.setDecay (0.0f);
        env.setVelocitySensitivity (c.sensitivity);
        env.noteOn (c.velocity);
        EXPECT_FLOAT_EQ (env.getNextSample(), c.peak) << c.velocity << ", " << c.sensitivity;
        EXPECT_FLOAT_EQ (env.getNextSample(), 0.7f * c.peak) << "sustain, " << c.velocity << ", " << c.sensitivity;
    }
}

TEST (EnvelopeGenerator, ZeroTimesTakeOneSampleAndNoteOffWhileIdleDoesNothing)
{
    auto env = prepared (44100.0);
    // A note-off while idle leaves the envelope idle and silent.
    env.noteOff();
    EXPECT_FALSE (env.isActive());
    EXPECT_EQ (env.getNextSample(), 0.0f);

    env.setAttack (0.0f);
    env.setRelease (0.0f);
    env.noteOn (1.0f);
    EXPECT_EQ (env.getNextSample(), 1.0f); // the first sample is already the peak
    run (env, 100);
    env.noteOff();
    EXPECT_EQ (env.getNextSample(), 0.0f);
    EXPECT_FALSE (env.isActive());
}

TEST (EnvelopeGenerator, ReleaseStartsFromTheCurrentLevelAndFallsLinearly)
{
    auto env = prepared (1000.0);
    env.setCurve (CurveType::Linear);
    env.setAttack (0.1f); // 100 samples to a peak of 1
    env.noteOn (1.0f);
    run (env, 50);
    env.getNextSample(); // counter 50 of 100: exactly half way
    env.setRelease (0.1f);
    env.noteOff();
    // The release starts from the 0.5 reached so far, not from the peak of 1.
    EXPECT_FLOAT_EQ (env.getNextSample(), 0.5f);

    // From 0.8 over 100 samples: 0.8, 0.792, ..., 0.016, then 0 and idle.
    env.setSustain (0.8f);
    env.setDecay (0.0f);
    env.setAttack (0.0f);
    env.noteOn (1.0f);
    // Ten samples with zero attack and decay reach the 0.8 sustain before the release begins.
    run (env, 10);
    env.noteOff();
    const auto release = run (env, 100);
    for (int i = 0; i < 99; ++i)
        ASSERT_NEAR (release[static_cast<size_t> (i)], 0.8f * (1.0f - static_cast<float> (i) / 100.0f), 1.0e-6f) << i;
    EXPECT_NEAR (release[98], 0.016f, 1.0e-6f);
    EXPECT_EQ (release[99], 0.0f);
    EXPECT_FALSE (env.isActive());
}

TEST (EnvelopeGenerator, CurvesShapeTheAttackAndTheFall)
{
    const struct
    {
        CurveType curve;
        float halfwayUp, halfwayDown;
    } cases[] = { { CurveType::Linear, 0.5f, 0.5f }, { CurveType::Exp, 0.25f, 0.25f }, { CurveType::Log, 0.70710677f, 0.70710677f } };

    // At half the stage, Linear gives t = 0.5, Exp gives t squared (0.25) and Log gives the square
    // root of t (0.7071); the fall mirrors each curve.
    for (const auto& c : cases)
    {
        auto env = prepared (1000.0);
        env.setCurve (c.curve);
        env.setAttack (0.1f);
        env.setRelease (0.1f);
        env.setSustain (1.0f);
        env.noteOn (1.0f);
        // Sustain 1 holds the peak through these 200 samples, so the release falls from exactly 1.
        run (env, 50);
        EXPECT_NEAR (env.getNextSample(), c.halfwayUp, 1.0e-6f);
        run (env, 200);
        env.noteOff();
        run (env, 50);
        EXPECT_NEAR (env.getNextSample(), c.halfwayDown, 1.0e-6f);
    }
}

TEST (EnvelopeGenerator, HoldKeepsThePeakBetweenAttackAndDecay)
{
    auto env = prepared (48000.0);
    env.setHold (0.5f);
    env.noteOn (1.0f);
    // The default attack at 48000 is 480 samples, and a 0.5 s hold is 24000 samples.
    run (env, 480); // attack
    const auto hold = run (env, 24000);
    for (float v : hold)
        ASSERT_EQ (v, 1.0f);
    EXPECT_EQ (env.getNextSample(), 1.0f); // the decay starts from the peak...
    EXPECT_LT (env.getNextSample(), 1.0f); // ...and falls from its second sample on
}

TEST (EnvelopeGenerator, LoopRestartsTheAttackWithARaisedPeakAndNeverGoesIdle)
{
    auto env = prepared (1000.0);
    env.setLoop (true);
    env.setAttack (0.01f);
    env.setDecay (0.01f);
    env.setRelease (0.01f);
    env.noteOn (0.2f); // peak 0.6 with sensitivity 0.5
    const auto first = run (env, 100);
    EXPECT_FLOAT_EQ (*std::max_element (first.begin(), first.end()), 0.6f);

    env.noteOff();
    run (env, 10); // the release ends and the attack restarts
    EXPECT_TRUE (env.isActive());
    // The restarted pass peaks at 0.8 rather than the first pass's 0.6, and the envelope never
    // goes idle.
    const auto second = run (env, 100);
    EXPECT_FLOAT_EQ (*std::max_element (second.begin(), second.end()), 0.8f);
    EXPECT_FLOAT_EQ (second.back(), 0.7f * 0.8f); // resting in sustain
    EXPECT_TRUE (env.isActive());
}

TEST (EnvelopeGenerator, ASecondNoteOnRestartsFromSilence)
{
    auto env = prepared (1000.0);
    env.noteOn (1.0f);
    run (env, 40); // into the decay
    // Retriggering mid-decay drops to 0 on the next sample instead of continuing from the decay
    // level.
    env.noteOn (1.0f);
    EXPECT_EQ (env.getNextSample(), 0.0f);
}

// Stage lengths change every block. A stage shortened below the samples it has already run must end at once,
// or a shortened release never ends and its voice is never freed.
TEST (EnvelopeGenerator, AStageShortenedBelowItsCounterEndsAtOnce)
{
    auto env = prepared (44100.0);
    env.setAttack (0.0f);
    env.setRelease (1.0f);
    env.noteOn (1.0f);
    run (env, 10);
    env.noteOff();
    run (env, 1000);
    env.setRelease (0.001f); // 44 samples, long passed
    EXPECT_EQ (env.getNextSample(), 0.0f);
    EXPECT_FALSE (env.isActive());

    env.setAttack (1.0f);
    env.noteOn (1.0f);
    run (env, 1000);
    env.setAttack (0.001f);
    // A shortened attack likewise jumps straight to the peak of 1.
    EXPECT_EQ (env.getNextSample(), 1.0f);
}

TEST (EnvelopeGenerator, StaysFiniteForExtremeTimesAndLevels)
{
    auto env = prepared (48000.0);
    bool gateOpen = false;
    // The lambda reads block[0] to block[8], so blocks need at least nine entries. Those entries
    // set every parameter, the gate flips between noteOn and noteOff on each block, and the block
    // is then overwritten with envelope output for the helper to check.
    input_bounds::expectFiniteForBoundedInputs ([&] (std::vector<float>& block) {
        env.setAttack (block[0]);
        env.setDecay (block[1]);
        env.setHold (block[2]);
        env.setRelease (block[3]);
        env.setSustain (block[4]);
        env.setVelocitySensitivity (block[5]);
        env.setCurve (static_cast<CurveType> (static_cast<int> (block[6]) % 4));
        env.setLoop (block[7] > 0.0f);
        gateOpen = ! gateOpen;
        if (gateOpen)
            env.noteOn (std::abs (block[8]));
        else
            env.noteOff();
        for (auto& v : block)
            v = env.getNextSample();
    });
}
