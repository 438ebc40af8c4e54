/*
 * Tests RQReverb through the shared block runner. It checks predelay in samples (including when it
 * is set before prepare), how damping scales the first wet sample, and the mix threshold that
 * bypasses a block without touching state. It also covers bypass before prepare or when disabled,
 * a one-channel buffer, size set before prepare, and boundedness under long noise.
 */
#include "Effects/Reverb.h"

#include "EffectTestSupport.h"
#include "common/SignalMeasure.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace
{
// Returns a prepared reverb at the given rate with its mix set; other settings stay at their
// defaults.
RQReverb makeReverb (double rate, float mix = 1.0f)
{
    RQReverb r;
    r.prepare (rate, 512);
    r.setMix (mix);
    return r;
}

// Seeded, so two calls with the same seed give identical noise. Some tests rely on this to feed
// the same signal twice.
effect_test::Stereo noise (int n, unsigned seed = 5)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    auto s = effect_test::silence (n);
    for (auto* ch : { &s.left, &s.right })
        for (auto& v : *ch)
            v = u (rng);
    return s;
}

// The predelay in ms, the rate passed to prepare, whether predelay is set before prepare, and the
// index of the first nonzero output.
struct PredelayCase
{
    const char* name;
    double preparedRate;
    float ms;
    bool setBeforePrepare;
    int expectedSamples;
};

class ReverbPredelay : public ::testing::TestWithParam<PredelayCase>
{
};

// With the dry part at 0 the first sample that is not zero is the predelayed input reaching the late tank.
TEST_P (ReverbPredelay, DelaysTheFirstWetSample)
{
    const auto& c = GetParam();
    RQReverb r;
    if (c.setBeforePrepare)
        r.setPredelay (c.ms);
    r.prepare (c.preparedRate, 512);
    if (! c.setBeforePrepare)
        r.setPredelay (c.ms);
    r.setMix (1.0f);
    // predelayLength + 16 samples leaves room to see the first wet sample at the longest predelay.
    const auto out = effect_test::processed (r, effect_test::impulse (RQReverb::predelayLength + 16));
    EXPECT_EQ (effect_test::firstNonZero (out.left), c.expectedSamples) << c.name;
    EXPECT_EQ (effect_test::firstNonZero (out.right), c.expectedSamples) << c.name;
}

// 5 ms at 44.1 kHz is 220.5 samples and lands at 220. 200 ms is expected at 9599 samples at both
// 48 kHz and 96 kHz. 5 ms set before a 48 kHz prepare lands at 240. Negative and NaN predelays
// give 0.
INSTANTIATE_TEST_SUITE_P (
    Predelays, ReverbPredelay,
    ::testing::Values (PredelayCase { "none", 44100.0, 0.0f, false, 0 },
                       PredelayCase { "5 ms at 44.1 kHz", 44100.0, 5.0f, false, 220 },
                       PredelayCase { "200 ms at 48 kHz", 48000.0, 200.0f, false, 9599 },
                       PredelayCase { "200 ms at 96 kHz", 96000.0, 200.0f, false, 9599 },
                       PredelayCase { "set before prepare at 48 kHz", 48000.0, 5.0f, true, 240 },
                       PredelayCase { "negative", 44100.0, -3.0f, false, 0 },
                       PredelayCase { "NaN", 44100.0, std::numeric_limits<float>::quiet_NaN(), false, 0 }));

class ReverbDamping : public ::testing::TestWithParam<std::pair<float, float>>
{
};

// The first late sample of an impulse is -0.3; the damping one-pole lets g = 1 - 0.95 x damping of it through.
TEST_P (ReverbDamping, ScalesTheFirstWetSample)
{
    auto r = makeReverb (44100.0);
    r.setDamping (GetParam().first);
    const auto out = effect_test::processed (r, effect_test::impulse (16));
    EXPECT_FLOAT_EQ (out.left[0], GetParam().second);
    EXPECT_FLOAT_EQ (out.right[0], GetParam().second);
}

// Damping 0.5 gives 1 - 0.475 = 0.525, and damping 1 gives 0.05.
INSTANTIATE_TEST_SUITE_P (Dampings, ReverbDamping,
                          ::testing::Values (std::pair { 0.0f, -0.3f }, std::pair { 0.5f, -0.3f * 0.525f },
                                             std::pair { 1.0f, -0.3f * 0.05f }));

TEST (RQReverb, MixBelowThresholdLeavesBlockAndStateUntouched)
{
    auto touched = makeReverb (48000.0, 0.3f);
    auto untouched = makeReverb (48000.0, 0.3f);
    const auto lead = noise (2048, 1);
    // The output is discarded; this only brings both reverbs to the same state.
    effect_test::processed (touched, lead);
    effect_test::processed (untouched, lead);

    touched.setMix (0.0005f);
    const auto quiet = noise (1024, 2);
    const auto passed = effect_test::processed (touched, quiet);
    // A mix of 0.0005 must pass the block unchanged, bit for bit.
    EXPECT_EQ (passed.left, quiet.left);
    EXPECT_EQ (passed.right, quiet.right);

    // The tail resumes exactly where it stood.
    touched.setMix (0.3f);
    const auto tail = noise (1024, 3);
    // The bypassed instance never advanced on the quiet block, so it must continue exactly like
    // the one that never saw it.
    EXPECT_EQ (effect_test::processed (touched, tail).left, effect_test::processed (untouched, tail).left);

    untouched.setMix (0.001f);
    // A mix of 0.001 is processed, so the bypass threshold lies between 0.0005 and 0.001.
    EXPECT_NE (effect_test::processed (untouched, quiet).left, quiet.left);
}

TEST (RQReverb, PassesBlockUnchangedBeforePrepareOrWhenDisabled)
{
    const auto in = noise (512);
    RQReverb unprepared;
    // A reverb that was never prepared must pass its input straight through.
    EXPECT_EQ (effect_test::processed (unprepared, in).left, in.left);

    auto disabled = makeReverb (44100.0);
    disabled.setEnabled (false);
    EXPECT_EQ (effect_test::processed (disabled, in).right, in.right);
}

TEST (RQReverb, OneChannelBufferTakesTheRightOutput)
{
    const auto in = noise (2048);
    auto stereo = makeReverb (44100.0, 0.4f);
    const auto both = effect_test::processed (stereo, effect_test::Stereo { in.left, in.left });

    auto mono = makeReverb (44100.0, 0.4f);
    auto samples = in.left;
    for (size_t start = 0; start < samples.size(); start += 512)
    {
        float* channel = samples.data() + start;
        // A one-channel buffer over each 512-sample slice; 2048 samples divide into four full
        // blocks.
        juce::AudioBuffer<float> block (&channel, 1, 512);
        mono.process (block);
    }
    // A mono buffer must receive what the right output would be for the same signal on both
    // inputs.
    EXPECT_EQ (samples, both.right);
}

TEST (RQReverb, SizeSetBeforePrepareTakesEffectThere)
{
    RQReverb early;
    early.setSize (1.0f);
    early.prepare (48000.0, 512);
    early.setMix (1.0f);

    auto late = makeReverb (48000.0);
    late.setSize (1.0f);

    auto small = makeReverb (48000.0);
    small.setSize (0.0f);

    const auto in = effect_test::impulse (48000);
    const auto a = effect_test::processed (early, in);
    // A size set before prepare must give output identical to the same size set after prepare.
    EXPECT_EQ (a.left, effect_test::processed (late, in).left);
    const auto quiet = effect_test::processed (small, in);
    // Between 0.5 and 1 s, size 1 must carry more than 100 times the energy of size 0.
    EXPECT_GT (effect_test::energy (a.left, 24000, 48000), 100.0 * effect_test::energy (quiet.left, 24000, 48000));
}

TEST (RQReverb, LongNoiseAtFullSizeStaysBounded)
{
    auto r = makeReverb (48000.0);
    r.setSize (1.0f);
    r.setDamping (0.0f);
    double peak = 0.0;
    // 30 s of fresh full-scale noise at full size and no damping; each second must stay finite,
    // and the overall peak must stay below 20.
    for (int second = 0; second < 30; ++second)
    {
        auto block = noise (48000, static_cast<unsigned> (second));
        effect_test::run (r, block);
        ASSERT_TRUE (signal_measure::allFinite (block.left) && signal_measure::allFinite (block.right)) << second;
        peak = std::max ({ peak, signal_measure::peak (block.left), signal_measure::peak (block.right) });
    }
    EXPECT_LT (peak, 20.0);
}

TEST (RQReverb, FiniteForBoundedInputs)
{
    // Full size, 30 ms predelay, width 0.5 and an even mix, driven by the shared robustness check.
    auto r = makeReverb (48000.0, 0.5f);
    r.setSize (1.0f);
    r.setPredelay (30.0f);
    r.setWidth (0.5f);
    effect_test::expectFiniteForBoundedInputs (r);
}
} // namespace
