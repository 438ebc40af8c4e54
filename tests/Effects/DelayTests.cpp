/*
 * Tests the Delay effect by preparing one, setting its parameters and running it through the
 * shared block runner, then measuring what comes out. Length cases feed a unit impulse and take
 * the centroid of the single mono echo, so fractional delays such as 16537.5 samples are measured
 * directly. Other tests check ping-pong, stereo and mono routing, feedback clamping, mix zero, and
 * finite output for bounded input. Each helper calls prepare before any setter.
 */
#include "Effects/Delay.h"

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
// Builds a prepared Delay with its type, feedback and mix set; each test sets the time itself
// afterwards.
Delay makeDelay (DelayType type, double rate, float feedback = 0.0f, float mix = 1.0f)
{
    Delay d;
    d.prepare (rate, 512);
    d.setType (type);
    d.setFeedback (feedback);
    d.setMix (mix);
    return d;
}

// Delay in samples, measured as the centre of the single mono echo of an impulse.
double measuredDelay (Delay& d, int maxSamples = Delay::lineLength + 16)
{
    // Mono with no feedback and a fully wet mix leaves exactly one echo in the left output, so its
    // centroid is the delay, even when that echo is split over two samples.
    d.setType (DelayType::Mono);
    d.setFeedback (0.0f);
    d.setMix (1.0f);
    // The default length of lineLength + 16 samples leaves room for the longest echo; 4096-sample
    // blocks keep the run short.
    const auto out = effect_test::processed (d, effect_test::impulse (maxSamples), 4096);
    return effect_test::centroid (out.left);
}

// One length case: a label, the rate passed to prepare, a setter applied after prepare, and the
// echo position expected in samples.
struct LengthCase
{
    const char* name;
    double rate;
    std::function<void (Delay&)> set;
    double expectedSamples;
};

class DelayLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P (DelayLength, MatchesTheEchoOfAnImpulse)
{
    const auto& c = GetParam();
    Delay d;
    d.prepare (c.rate, 512);
    c.set (d);
    // The tolerance is 2e-3 samples up to 10000 samples and grows in proportion above that; for
    // 191999 samples it is about 0.038.
    EXPECT_NEAR (measuredDelay (d), c.expectedSamples, 2e-3 * std::max (1.0, c.expectedSamples / 10000.0)) << c.name;
}

// Each helper returns a setter that captures its arguments, so a case can carry either a free time
// or a tempo-synced knob value.
const auto freeTime = [] (float ms) { return [ms] (Delay& d) { d.setTimeMs (ms); }; };
const auto synced = [] (double bpm, float ms) { return [bpm, ms] (Delay& d) { d.setTempoSync (true, bpm, ms); }; };
const auto nan = std::numeric_limits<double>::quiet_NaN();

// Free time: 375 ms at 44.1 kHz is 0.375 × 44100 = 16537.5 samples, while zero, negative and NaN
// times all give 1 sample. At 120 BPM a beat is 22050 samples, and the knob value picks a fraction
// of a beat, from 1/8 (2756.25) up to 2 beats (44100). Delays past the line (2 s at 96 kHz, or 2
// beats at 25 BPM, which is 4.8 s) are expected at 191999 samples.
INSTANTIATE_TEST_SUITE_P (
    Lengths, DelayLength,
    ::testing::Values (LengthCase { "375 ms", 44100.0, freeTime (375.0f), 16537.5 },
                       LengthCase { "0 ms", 44100.0, freeTime (0.0f), 1.0 },
                       LengthCase { "negative ms", 44100.0, freeTime (-20.0f), 1.0 },
                       LengthCase { "NaN ms", 44100.0, freeTime (std::numeric_limits<float>::quiet_NaN()), 1.0 },
                       LengthCase { "2000 ms at 96 kHz", 96000.0, freeTime (2000.0f), 191999.0 },
                       LengthCase { "1/8 beat", 44100.0, synced (120.0, 100.0f), 2756.25 },
                       LengthCase { "1/4 beat", 44100.0, synced (120.0, 375.0f), 5512.5 },
                       LengthCase { "1/2 beat", 44100.0, synced (120.0, 800.0f), 11025.0 },
                       LengthCase { "3/4 beat", 44100.0, synced (120.0, 1100.0f), 16537.5 },
                       LengthCase { "1 beat", 44100.0, synced (120.0, 1500.0f), 22050.0 },
                       LengthCase { "2 beats", 44100.0, synced (120.0, 2000.0f), 44100.0 },
                       LengthCase { "knob below 0", 44100.0, synced (120.0, -50.0f), 2756.25 },
                       LengthCase { "2 beats at 25 BPM", 44100.0, synced (25.0, 2000.0f), 191999.0 },
                       LengthCase { "1 beat at 48 kHz", 48000.0, synced (120.0, 1500.0f), 24000.0 }));

class DelayInvalidTempo : public ::testing::TestWithParam<double>
{
};

// A zero, negative, NaN or infinite tempo must leave the earlier 375 ms length of 16537.5 samples.
// 20000 samples is enough to contain that echo.
TEST_P (DelayInvalidTempo, KeepsTheLastValidLength)
{
    Delay d;
    d.prepare (44100.0, 512);
    d.setTimeMs (375.0f);
    d.setTempoSync (true, GetParam(), 2000.0f);
    EXPECT_NEAR (measuredDelay (d, 20000), 16537.5, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Tempos, DelayInvalidTempo,
                          ::testing::Values (0.0, -120.0, nan, std::numeric_limits<double>::infinity()));

TEST (Delay, PingPongSendsLeftClickToTheRightWithHalvingEchoes)
{
    // At 48 kHz, 10 ms is 480 samples. A click on the left only must produce echoes on the right
    // at 480, 960, 1440 and 1920, each at half the level of the one before.
    auto d = makeDelay (DelayType::PingPong, 48000.0, 0.5f);
    d.setTimeMs (10.0f);
    const auto out = effect_test::processed (d, effect_test::impulse (2000, 1.0f, 0.0f));

    EXPECT_DOUBLE_EQ (effect_test::energy (out.left, 0, 2000), 0.0);
    const float gains[] = { 1.0f, 0.5f, 0.25f, 0.125f };
    for (int echo = 1; echo <= 4; ++echo)
        EXPECT_NEAR (out.right[static_cast<size_t> (480 * echo)], gains[echo - 1], 1e-4f) << echo;
    // The energy is the sum of the squared echo gains: 1 + 0.25 + 0.0625 + 0.015625.
    EXPECT_NEAR (effect_test::energy (out.right, 0, 2000), 1.0 + 0.25 + 0.0625 + 0.015625, 1e-4);
}

TEST (Delay, StereoRightEchoComesOnePointZeroTwoTimesAsLate)
{
    auto d = makeDelay (DelayType::Stereo, 48000.0);
    d.setTimeMs (10.0f);
    const auto out = effect_test::processed (d, effect_test::impulse (1000));
    // The right echo lands at 480 × 1.02 = 489.6 samples, so a looser tolerance is used for that
    // side.
    EXPECT_NEAR (effect_test::centroid (out.left), 480.0, 1e-3);
    // Near the end of the line the float read position resolves 1/64 sample.
    EXPECT_NEAR (effect_test::centroid (out.right), 489.6, 1e-2);
}

// The right line would be read from before its start once 1.02 x the delay exceeds its length.
TEST (Delay, StereoRightEchoNeverReachesBeyondTheLine)
{
    // Both pairs ask for 192000 samples. Each side, including the right one at 1.02 times the
    // delay, must stay at 191999 samples.
    for (const auto [rate, ms] : { std::pair { 96000.0, 2000.0f }, std::pair { 192000.0, 1000.0f } })
    {
        auto d = makeDelay (DelayType::Stereo, rate, 0.5f);
        d.setTimeMs (ms);
        const auto out = effect_test::processed (d, effect_test::impulse (Delay::lineLength + 8), 4096);
        EXPECT_NEAR (effect_test::centroid (out.left), 191999.0, 1e-3) << rate;
        EXPECT_NEAR (effect_test::centroid (out.right), 191999.0, 1e-3) << rate;
    }
}

TEST (Delay, MonoCarriesTheDelayedSumOnBothSides)
{
    auto d = makeDelay (DelayType::Mono, 48000.0);
    d.setTimeMs (10.0f);
    // With inputs of 1 and 0.5, both outputs must be identical and carry (1 + 0.5) / 2 = 0.75 at
    // 480 samples, with no other energy.
    const auto out = effect_test::processed (d, effect_test::impulse (1000, 1.0f, 0.5f));
    EXPECT_EQ (out.left, out.right);
    EXPECT_NEAR (out.left[480], 0.75f, 1e-4f);
    EXPECT_NEAR (effect_test::energy (out.left, 0, 1000), 0.75 * 0.75, 1e-4);
}

struct FeedbackCase
{
    // The feedback value passed to setFeedback, and the gain expected to act between echoes.
    float requested, stored;
};

class DelayFeedback : public ::testing::TestWithParam<FeedbackCase>
{
};

TEST_P (DelayFeedback, IsClampedToZeroTo098)
{
    auto d = makeDelay (DelayType::Mono, 48000.0, GetParam().requested);
    d.setTimeMs (10.0f);
    const auto out = effect_test::processed (d, effect_test::impulse (1000));
    // The second echo at 960 samples divided by the first at 480 samples gives the feedback gain
    // that is actually applied.
    EXPECT_NEAR (out.left[960] / out.left[480], GetParam().stored, 2e-4f);
}

// A request of 0.99 is expected to act as 0.98, and both -1 and NaN as 0.
INSTANTIATE_TEST_SUITE_P (Clamps, DelayFeedback,
                          ::testing::Values (FeedbackCase { 0.99f, 0.98f },
                                             FeedbackCase { 0.4f, 0.4f },
                                             FeedbackCase { -1.0f, 0.0f },
                                             FeedbackCase { std::numeric_limits<float>::quiet_NaN(), 0.0f }));

TEST (Delay, MixZeroLeavesBlockButStillFillsTheLines)
{
    // With mix 0 the output must equal the input exactly, yet the input must still be written into
    // the lines.
    auto d = makeDelay (DelayType::PingPong, 48000.0, 0.0f, 0.0f);
    d.setTimeMs (10.0f);
    const auto in = effect_test::impulse (256, 1.0f, 0.5f);
    const auto out = effect_test::processed (d, in);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);

    d.setMix (1.0f);
    const auto later = effect_test::processed (d, effect_test::silence (512));
    // The 480-sample echo of the first 256-sample block appears 224 samples into the next block.
    // The left echo of energy 0.25 comes from the 0.5 right input crossing over.
    EXPECT_NEAR (effect_test::centroid (later.right), 480.0 - 256.0, 1e-3);
    EXPECT_NEAR (effect_test::centroid (later.left), 480.0 - 256.0, 1e-3);
    EXPECT_NEAR (effect_test::energy (later.left, 0, 512), 0.25, 1e-4);
}

TEST (Delay, FiniteForBoundedInputsInEveryMode)
{
    for (const auto type : { DelayType::Mono, DelayType::PingPong, DelayType::Stereo })
    {
        // The largest feedback allowed (0.98) and a short 3 ms line make a strong loop, which is
        // then driven by the shared robustness check for each mode.
        auto d = makeDelay (type, 48000.0, 0.98f, 0.5f);
        d.setTimeMs (3.0f);
        SCOPED_TRACE (static_cast<int> (type));
        effect_test::expectFiniteForBoundedInputs (d);
    }
}
} // namespace
