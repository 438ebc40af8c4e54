#include "Effects/Chorus.h"

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace
{
Chorus makeChorus (ModFXType type, double rate, float depth, float feedback = 0.0f, float mix = 1.0f)
{
    Chorus c;
    c.prepare (rate, 512);
    c.setType (type);
    c.setDepth (depth);
    c.setFeedback (feedback);
    c.setMix (mix);
    return c;
}

effect_test::Stereo ramp (int n)
{
    auto s = effect_test::silence (n);
    for (int i = 0; i < n; ++i)
        s.left[static_cast<size_t> (i)] = s.right[static_cast<size_t> (i)] = static_cast<float> (i);
    return s;
}

struct BaseDelayCase
{
    ModFXType type;
    double rate;
    double expectedSamples;
};

class ChorusBaseDelay : public ::testing::TestWithParam<BaseDelayCase>
{
};

TEST_P (ChorusBaseDelay, DepthZeroGivesConstantBaseDelayOnBothSides)
{
    const auto c = GetParam();
    auto chorus = makeChorus (c.type, c.rate, 0.0f);
    const auto out = effect_test::processed (chorus, effect_test::impulse (4096));
    EXPECT_NEAR (effect_test::centroid (out.left), c.expectedSamples, 1e-3);
    EXPECT_NEAR (effect_test::centroid (out.right), c.expectedSamples, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Delays, ChorusBaseDelay,
                          ::testing::Values (BaseDelayCase { ModFXType::Chorus, 44100.0, 882.0 },
                                             BaseDelayCase { ModFXType::Ensemble, 44100.0, 882.0 },
                                             BaseDelayCase { ModFXType::Flanger, 44100.0, 88.2 },
                                             BaseDelayCase { ModFXType::Chorus, 48000.0, 960.0 },
                                             BaseDelayCase { static_cast<ModFXType> (11), 48000.0, 960.0 },
                                             BaseDelayCase { ModFXType::Flanger, 96000.0, 192.0 }));

// A ramp through the line comes out as (n - delay), so each output sample tells the delay it was read at.
TEST (Chorus, FullDepthSwingsSidesInOppositeDirectionsAndHoldsOneSampleMinimum)
{
    // A quarter of the sample rate steps the LFO through 0, 1, 0, -1.
    auto chorus = makeChorus (ModFXType::Chorus, 44100.0, 1.0f);
    chorus.setRate (44100.0f / 4.0f);
    const auto out = effect_test::processed (chorus, ramp (4000));

    for (int n = 2000; n < 4000; n += 4)
    {
        const auto at = [&] (const std::vector<float>& x, int i) { return static_cast<float> (i) - x[static_cast<size_t> (i)]; };
        EXPECT_NEAR (at (out.left, n + 1), 1764.0f, 1e-2f) << n;
        EXPECT_NEAR (at (out.right, n + 1), 1.0f, 1e-2f) << n;
        EXPECT_NEAR (at (out.left, n + 3), 1.0f, 1e-2f) << n;
        EXPECT_NEAR (at (out.right, n + 3), 1764.0f, 1e-2f) << n;
    }
}

TEST (Chorus, SlowLfoAtHighSampleRateKeepsItsSpeed)
{
    constexpr double rate = 192000.0;
    auto chorus = makeChorus (ModFXType::Chorus, rate, 1.0f);
    chorus.setRate (0.01f);
    // One eighth and one quarter of the 100 s period.
    const int eighth = static_cast<int> (rate * 12.5);
    const auto out = effect_test::processed (chorus, ramp (2 * eighth + 1), 4096);

    const auto lfoAt = [&] (int n) {
        const double delay = n - static_cast<double> (out.left[static_cast<size_t> (n)]);
        return (delay / (rate * 0.001) - 20.0) / 20.0;
    };
    EXPECT_NEAR (lfoAt (eighth), std::sqrt (0.5), 2e-3);
    EXPECT_NEAR (lfoAt (2 * eighth), 1.0, 2e-3);
}

TEST (Chorus, EnsembleIsProcessedExactlyAsChorus)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    auto in = effect_test::silence (8192);
    for (auto* ch : { &in.left, &in.right })
        for (auto& v : *ch)
            v = u (rng);

    auto a = makeChorus (ModFXType::Chorus, 48000.0, 0.7f, 0.6f, 0.5f);
    auto b = makeChorus (ModFXType::Ensemble, 48000.0, 0.7f, 0.6f, 0.5f);
    a.setRate (1.3f);
    b.setRate (1.3f);
    const auto outA = effect_test::processed (a, in);
    const auto outB = effect_test::processed (b, in);
    EXPECT_EQ (outA.left, outB.left);
    EXPECT_EQ (outA.right, outB.right);
}

TEST (Chorus, PhaserAtDepthZeroDelaysByFourSamples)
{
    auto chorus = makeChorus (ModFXType::Phaser, 44100.0, 0.0f);
    const auto out = effect_test::processed (chorus, effect_test::impulse (64, 1.0f, -0.5f));
    EXPECT_EQ (effect_test::firstNonZero (out.left), 4);
    EXPECT_EQ (out.left[4], 1.0f);
    EXPECT_EQ (out.right[4], -0.5f);
    EXPECT_DOUBLE_EQ (effect_test::energy (out.left, 0, 64), 1.0);
}

struct FeedbackCase
{
    float requested, stored;
};

class ChorusFeedback : public ::testing::TestWithParam<FeedbackCase>
{
};

// The second echo over the first is the feedback actually used.
TEST_P (ChorusFeedback, IsClampedToZeroTo098)
{
    const auto c = GetParam();
    auto chorus = makeChorus (ModFXType::Chorus, 44100.0, 0.0f, c.requested);
    const auto out = effect_test::processed (chorus, effect_test::impulse (2400));
    const double first = effect_test::energy (out.left, 870, 890);
    const double second = effect_test::energy (out.left, 1750, 1775);
    EXPECT_NEAR (std::sqrt (second / first), c.stored, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Clamps, ChorusFeedback,
                          ::testing::Values (FeedbackCase { -0.2f, 0.0f },
                                             FeedbackCase { 0.5f, 0.5f },
                                             FeedbackCase { 1.5f, 0.98f },
                                             FeedbackCase { std::numeric_limits<float>::quiet_NaN(), 0.0f }));

TEST (Chorus, MixZeroLeavesBlockButStillFillsTheLines)
{
    auto chorus = makeChorus (ModFXType::Chorus, 44100.0, 0.0f, 0.0f, 0.0f);
    const auto in = effect_test::impulse (512, 1.0f, 0.25f);
    EXPECT_EQ (effect_test::processed (chorus, in).left, in.left);

    chorus.setMix (1.0f);
    const auto later = effect_test::processed (chorus, effect_test::silence (1024));
    EXPECT_NEAR (effect_test::centroid (later.left), 882.0 - 512.0, 1e-3);
    EXPECT_NEAR (effect_test::centroid (later.right), 882.0 - 512.0, 1e-3);
}

TEST (Chorus, FiniteForBoundedInputsInEveryMode)
{
    for (const auto type : { ModFXType::Chorus, ModFXType::Flanger, ModFXType::Phaser })
    {
        auto chorus = makeChorus (type, 48000.0, 1.0f, 0.98f, 0.5f);
        chorus.setRate (5.0f);
        SCOPED_TRACE (static_cast<int> (type));
        effect_test::expectFiniteForBoundedInputs (chorus);
    }
}
} // namespace
