/*
 * Tests the Chorus effect by feeding impulses, ramps, noise and sines through the effect_test
 * helpers and reading delays, echo energies and filter gains off the output. Delay modes are
 * checked by the centroid of an impulse response or by a ramp, whose output at each sample tells
 * the delay it was read at. The phaser is checked by parking its LFO, which leaves a fixed filter
 * whose gain at any frequency is taken from a direct Fourier sum of its impulse response.
 */
#include "Effects/Chorus.h"

#include "EffectTestSupport.h"
#include "common/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>

namespace
{
Chorus makeChorus (ModFXType type, double rate, float depth, float feedback = 0.0f, float mix = 1.0f)
{
    Chorus c;
    // prepare runs before the type and the setters are applied.
    c.prepare (rate, 512);
    c.setType (type);
    c.setDepth (depth);
    c.setFeedback (feedback);
    c.setMix (mix);
    return c;
}

effect_test::Stereo ramp (int n)
{
    // Both channels carry the value n at sample n.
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

// 20 ms for chorus and ensemble (882 samples at 44.1 kHz, 960 at 48 kHz) and 2 ms for the flanger
// (88.2 at 44.1 kHz, 192 at 96 kHz); a raw type value of 11 is expected to get the chorus's 960
// samples.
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

    // From n = 2000 on, one LFO period of 4 samples per step: at n + 1 the left side reads 1764
    // samples back, the 882 base plus a full 882 of depth, while the right would reach 882 - 882 =
    // 0 and is held at the one-sample minimum; at n + 3 the sides swap.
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
        // Inverts delay = 20 ms + 20 ms times the LFO: 1 ms is 192 samples here, so a 3840-sample
        // delay gives 0 and 7680 gives 1.
        return (delay / (rate * 0.001) - 20.0) / 20.0;
    };
    EXPECT_NEAR (lfoAt (eighth), std::sqrt (0.5), 2e-3);
    EXPECT_NEAR (lfoAt (2 * eighth), 1.0, 2e-3);
}

TEST (Chorus, EnsembleIsProcessedExactlyAsChorus)
{
    // A fixed seed makes the noise the same on every run, and EXPECT_EQ on the vectors asks for
    // bit-identical output.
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
    // An impulse of 1 on the left and -0.5 on the right: at depth zero each side comes out exactly
    // 4 samples later, and a left energy of 1 shows nothing spreads elsewhere.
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
    // At depth 0 the delay is 882 samples, so the first echo falls in 870 to 890 and the second,
    // one more trip through the feedback, near 1764 in 1750 to 1775; the square root of their
    // energy ratio is the amplitude ratio.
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
    // Mix 0 passes the block unchanged, yet the impulse still enters the line: once mix is 1, its
    // echo comes out 882 - 512 = 370 samples into the next block.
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
        // Full depth, the highest feedback of 0.98 and a fast LFO in each mode.
        auto chorus = makeChorus (type, 48000.0, 1.0f, 0.98f, 0.5f);
        chorus.setRate (5.0f);
        SCOPED_TRACE (static_cast<int> (type));
        effect_test::expectFiniteForBoundedInputs (chorus);
    }
}
// The phaser with its LFO parked where its sine is sin (2 pi phase): at 1 Hz the phase moves 1 / rate a sample, so
// it runs there and stops. The chain is then a fixed filter.
Chorus parkedPhaser (double rate, float depth, float mix, double phase)
{
    auto phaser = makeChorus (ModFXType::Phaser, rate, depth, 0.0f, mix);
    phaser.setRate (1.0f);
    // At 1 Hz, phase times rate samples advance the LFO by exactly phase, for example 0.25 times
    // 48000 = 12000 samples to the top; rate 0 then holds it there.
    effect_test::processed (phaser, effect_test::silence (static_cast<int> (phase * rate)));
    phaser.setRate (0.0f);
    return phaser;
}

// Gain in dB at `hz` of a fixed filter, from its impulse response.
double gainDb (const std::vector<float>& impulseResponse, double hz, double rate)
{
    std::complex<double> sum {};
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += static_cast<double> (impulseResponse[n]) * std::polar (1.0, -2.0 * M_PI * hz * static_cast<double> (n) / rate);
    return signal_measure::toDb (std::abs (sum));
}

std::vector<float> phaserResponse (double rate, float depth, float mix, double phase)
{
    auto phaser = parkedPhaser (rate, depth, mix, phase);
    return effect_test::processed (phaser, effect_test::impulse (1 << 15)).left;
}

// Where the first notch of four stages at coefficient c lies: each stage turns the phase by
// 2 atan ((1 - c) / (1 + c) tan (w / 2)), and the dry signal cancels the wet one where the four turn by pi.
double firstNotchHz (double c, double rate)
{
    // Each stage must turn by pi / 4, so tan (w / 2) = tan (pi / 8) (1 + c) / (1 - c) and hz = w
    // rate / (2 pi); at c = 0 this is rate / 8, 6000 Hz at 48 kHz.
    return rate / M_PI * std::atan (std::tan (M_PI / 8.0) * (1.0 + c) / (1.0 - c));
}

struct ParkedLfo
{
    const char* name;
    double phase, sine;
};
// The phase the LFO is parked at and the sine it then has.
constexpr ParkedLfo parkedLfos[] { { "centre", 0.0, 0.0 }, { "top", 0.25, 1.0 }, { "bottom", 0.75, -1.0 } };

TEST (Chorus, PhaserStagesPassEveryFrequencyAtItsLevel)
{
    constexpr double rate = 48000.0;
    for (const float depth : { 0.0f, 0.5f, 1.0f })
        for (const auto& lfo : parkedLfos)
        {
            const auto response = phaserResponse (rate, depth, 1.0f, lfo.phase);
            // Mix 1 leaves the stages alone, which should be 0 dB within 0.01 dB from 20 Hz up in
            // steps of a factor of 1.25.
            for (double hz = 20.0; hz < 24000.0; hz *= 1.25)
                EXPECT_NEAR (gainDb (response, hz, rate), 0.0, 0.01) << "depth " << depth << ", LFO " << lfo.name << ", " << hz << " Hz";
        }
}

TEST (Chorus, PhaserNotchesMoveWithTheLfo)
{
    constexpr double rate = 48000.0;
    for (const float depth : { 0.5f, 1.0f })
    {
        std::vector<double> notches;
        for (const auto& lfo : parkedLfos)
        {
            // The coefficient is taken as the LFO's sine times depth times 0.99; at mix 0.5 wet
            // and dry cancel at the notch, so the gain there must fall below -40 dB.
            const double notch = firstNotchHz (lfo.sine * depth * 0.99, rate);
            const auto response = phaserResponse (rate, depth, 0.5f, lfo.phase);
            EXPECT_LT (gainDb (response, notch, rate), -40.0) << "depth " << depth << ", LFO " << lfo.name;
            // The notches found at earlier parked positions must not also be deep here, so the
            // notch has moved rather than multiplied.
            for (const double elsewhere : notches)
                EXPECT_GT (gainDb (response, elsewhere, rate), -10.0) << "depth " << depth << ", LFO " << lfo.name << " at the notch of "
                                                                     << elsewhere << " Hz";
            notches.push_back (notch);
        }
        // At depth 1 the notch is near 6 kHz at the centre, 23.8 kHz at the top (c = 0.99) and 32
        // Hz at the bottom (c = -0.99), well past twice and below half the centre.
        EXPECT_GT (notches[1], 2.0 * notches[0]) << "depth " << depth;
        EXPECT_LT (notches[2], 0.5 * notches[0]) << "depth " << depth;
    }
}

// However fast the LFO sweeps the stages, a full-scale sine comes out within a few dB of its own level (the swept
// stages overshoot by up to 3.4 dB at the fastest rate and full depth).
TEST (Chorus, PhaserKeepsAFullScaleSineNearItsLevelAtEveryRate)
{
    constexpr double rate = 48000.0;
    constexpr int length = 48000;
    for (const float depth : { 0.5f, 1.0f })
        for (const float lfoHz : { 0.1f, 2.0f, 20.0f })
            for (const double hz : { 100.0, 1000.0, 5000.0, 10000.0, 20000.0 })
            {
                auto phaser = makeChorus (ModFXType::Phaser, rate, depth, 0.0f, 1.0f);
                phaser.setRate (lfoHz);
                auto signal = effect_test::silence (length);
                for (int i = 0; i < length; ++i)
                    signal.left[static_cast<size_t> (i)] = signal.right[static_cast<size_t> (i)] =
                        static_cast<float> (std::sin (2.0 * M_PI * hz * i / rate));
                const auto out = effect_test::processed (phaser, signal);
                // The first 4800 samples, 0.1 s, are skipped as the start-up; a peak under 4 dB
                // allows the 3.4 dB overshoot, and an rms times the square root of 2 within 3 dB
                // of 0 keeps a full-scale sine's level.
                const std::vector<float> settled (out.left.begin() + 4800, out.left.end());
                SCOPED_TRACE (testing::Message() << "depth " << depth << ", LFO " << lfoHz << " Hz, " << hz << " Hz");
                EXPECT_LT (signal_measure::toDb (signal_measure::peak (settled)), 4.0);
                EXPECT_NEAR (signal_measure::toDb (signal_measure::rms (settled) * std::sqrt (2.0)), 0.0, 3.0);
            }
}
} // namespace
