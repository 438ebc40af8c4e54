/*
 * Tests Distortion's static curves through processSample on a const instance, then the block path
 * through the shared runner. The block tests cover mix zero, disabled, the tone high-pass, state
 * reset by prepare, and finiteness. The curve cases pin exact values for each DistType, plus an
 * out-of-range type value that is expected to pass input through. Reference loops and library tanh
 * cross-check the tube and foldback curves over dense sweeps.
 */
#include "Effects/Distortion.h"

#include "EffectTestSupport.h"
#include "common/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

namespace
{
// Returns a prepared Distortion with type, drive and mix set, at 44.1 kHz by default.
Distortion makeDistortion (DistType type, float drive, float mix = 1.0f, double rate = 44100.0)
{
    Distortion d;
    d.prepare (rate, 512);
    d.setType (type);
    d.setDrive (drive);
    d.setMix (mix);
    return d;
}

// Seed 7 makes every call with the same length give the same uniform noise in [-level, level].
effect_test::Stereo noise (int n, float level = 1.0f)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> u (-level, level);
    auto s = effect_test::silence (n);
    for (int i = 0; i < n; ++i)
    {
        s.left[static_cast<size_t> (i)] = u (rng);
        s.right[static_cast<size_t> (i)] = u (rng);
    }
    return s;
}

struct CurveCase
{
    DistType type;
    float drive, x, expected, tolerance;
};

class DistortionCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (DistortionCurve, ShapesSampleAsGiven)
{
    const auto c = GetParam();
    const auto d = makeDistortion (c.type, c.drive);
    // processSample is called on a const object, so these cases test the curve alone, with no tone
    // stage and no mix.
    EXPECT_NEAR (d.processSample (c.x), c.expected, c.tolerance) << "x = " << c.x;
}

// Hard clip at drive 1 multiplies by 61, so 0.01 becomes 0.61 and 0.1 clips to 1. Foldback
// reflects about ±1, so 3.5 goes to -1.5 and then to -0.5. The bitcrusher rounds to steps of
// 1/65536 at drive 0 (0.3 becomes 19661/65536) and 1/512 at drive 0.5 (154/512). It uses a step of
// 0.25 at drive 1 or above, where both 0.3 and 0.125 give 0.25. Type 9 returns its input
// unchanged.
INSTANTIATE_TEST_SUITE_P (
    Curves, DistortionCurve,
    ::testing::Values (CurveCase { DistType::SoftClip, 0.0f, 1.0f, 1.0f, 1e-6f },
                       CurveCase { DistType::SoftClip, 0.0f, 0.5f, 0.56866f, 1e-4f },
                       CurveCase { DistType::HardClip, 1.0f, 0.01f, 0.61f, 1e-5f },
                       CurveCase { DistType::HardClip, 1.0f, 0.1f, 1.0f, 1e-6f },
                       CurveCase { DistType::HardClip, 0.0f, -3.0f, -1.0f, 0.0f },
                       CurveCase { DistType::TubeSat, 0.0f, 1.0f, 1.0f, 0.0f },
                       CurveCase { DistType::TubeSat, 0.5f, -1.0f, -1.0f, 0.0f },
                       CurveCase { DistType::Foldback, 0.0f, 1.5f, 0.5f, 0.0f },
                       CurveCase { DistType::Foldback, 0.0f, 3.5f, -0.5f, 0.0f },
                       CurveCase { DistType::Foldback, 0.0f, 1.0f, 1.0f, 0.0f },
                       CurveCase { DistType::Foldback, 0.0f, -1.0f, -1.0f, 0.0f },
                       CurveCase { DistType::Bitcrusher, 0.0f, 0.3f, 19661.0f / 65536.0f, 0.0f },
                       CurveCase { DistType::Bitcrusher, 0.5f, 0.3f, 154.0f / 512.0f, 0.0f },
                       CurveCase { DistType::Bitcrusher, 1.0f, 0.3f, 0.25f, 0.0f },
                       CurveCase { DistType::Bitcrusher, 1.0f, 0.125f, 0.25f, 0.0f },
                       CurveCase { DistType::Bitcrusher, 3.0f, 0.3f, 0.25f, 0.0f },
                       CurveCase { static_cast<DistType> (9), 1.0f, 0.7f, 0.7f, 0.0f }));

// The tube curve is tanh (k x) / tanh (k) to within a few float steps, across the knee and deep into saturation.
TEST (Distortion, TubeSaturationFollowsTheLibraryTanh)
{
    for (const float drive : { 0.0f, 0.3f, 1.0f })
    {
        const auto d = makeDistortion (DistType::TubeSat, drive);
        // This is the same gain of 60 × drive + 1 that gives the factor of 61 in the hard-clip
        // case.
        const double k = 60.0 * drive + 1.0;
        for (float x = -1.5f; x <= 1.5f; x += 0.00071f)
            ASSERT_NEAR (d.processSample (x), std::tanh (k * x) / std::tanh (k), 1.0e-6) << "drive " << drive << ", x = " << x;
    }
}

// The plain reflection loop, the reference for inputs where it ends quickly.
float reflectByLoop (float y)
{
    // Each pass reflects y about +1 or -1 until it falls inside [-1, 1]. Large inputs need many
    // passes.
    while (std::abs (y) > 1.0f)
        y = (y > 0.0f ? 2.0f : -2.0f) - y;
    return y;
}

TEST (Distortion, FoldbackMatchesRepeatedReflectionAndEndsForAnyInput)
{
    for (const float drive : { 0.0f, 0.3f, 1.0f })
    {
        const auto d = makeDistortion (DistType::Foldback, drive);
        const float k = 60.0f * drive + 1.0f;
        for (float x = -0.8f; x <= 0.8f; x += 0.0013f)
        {
            const float y = k * x;
            // Up to |k x| = 3 the result must match the loop exactly. Beyond that, a difference of
            // up to 2e-5 is accepted.
            if (std::abs (y) <= 3.0f)
                EXPECT_EQ (d.processSample (x), reflectByLoop (y)) << "x = " << x;
            else
                EXPECT_NEAR (d.processSample (x), reflectByLoop (y), 2e-5f) << "x = " << x;
        }
    }

    const auto loud = makeDistortion (DistType::Foldback, 1.0f);
    // These inputs would take the reference loop very many passes; the effect must still land them
    // in [-1, 1].
    for (const float x : { 1.0e5f, -1.0e5f, 1.0e30f, -1.0e30f, 3.7e6f })
    {
        const float y = loud.processSample (x);
        EXPECT_TRUE (y >= -1.0f && y <= 1.0f) << "x = " << x << " gives " << y;
    }
    // An infinite product has no fold; it comes out as NaN, like an infinite input to the other curves.
    EXPECT_TRUE (std::isnan (loud.processSample (std::numeric_limits<float>::infinity())));
}

TEST (Distortion, MixZeroReturnsBlockBitExactlyForEveryType)
{
    // Type 7 is outside the listed curves. memcmp demands bit-identical output, so even a sign
    // flip on zero would fail.
    for (const int type : { 0, 1, 2, 3, 4, 7 })
    {
        auto d = makeDistortion (static_cast<DistType> (type), 0.8f, 0.0f);
        const auto in = noise (2048);
        const auto out = effect_test::processed (d, in);
        EXPECT_EQ (0, std::memcmp (in.left.data(), out.left.data(), in.left.size() * sizeof (float))) << type;
        EXPECT_EQ (0, std::memcmp (in.right.data(), out.right.data(), in.right.size() * sizeof (float))) << type;
    }
}

TEST (Distortion, DisabledLeavesBlockUntouched)
{
    auto d = makeDistortion (DistType::HardClip, 1.0f);
    d.setEnabled (false);
    // Noise up to ±3 would be clipped by the hard clip at drive 1, so any processing would show.
    const auto in = noise (1024, 3.0f);
    const auto out = effect_test::processed (d, in);
    EXPECT_EQ (in.left, out.left);
    EXPECT_EQ (in.right, out.right);
}

// The tone stage is a high-pass on the wet path: DC settles to the dry share, for any type value.
TEST (Distortion, ConstantInputSettlesToDryShare)
{
    for (const int type : { 0, 9 })
    {
        // A DC input of ±0.5 at mix 0.25 must settle to 0.75 × input once the high-pass has
        // removed the DC from the wet share.
        auto d = makeDistortion (static_cast<DistType> (type), 0.0f, 0.25f);
        effect_test::Stereo dc { std::vector<float> (4096, 0.5f), std::vector<float> (4096, -0.5f) };
        effect_test::run (d, dc);
        EXPECT_NEAR (dc.left.back(), 0.5f * 0.75f, 1e-5f) << type;
        EXPECT_NEAR (dc.right.back(), -0.5f * 0.75f, 1e-5f) << type;
    }
}

TEST (Distortion, ToneStageRemovesLowFrequenciesFromWetPath)
{
    auto d = makeDistortion (DistType::SoftClip, 0.0f, 1.0f);
    d.setTone (8000.0f);
    // A one-sample buffer lets sineGain drive the whole process path one sample at a time, with a
    // 0.01 amplitude.
    juce::AudioBuffer<float> one (2, 1);
    const auto gain = signal_measure::sineGain (
        [&] (float x) {
            one.setSample (0, 0, 0.01f * x);
            one.setSample (1, 0, 0.01f * x);
            d.process (one);
            return one.getSample (0, 0) / 0.01f;
        },
        100.0, 44100.0);
    // A 100 Hz sine against an 8 kHz tone setting is expected about 40 dB down, within 4 dB.
    EXPECT_NEAR (signal_measure::toDb (gain), -40.0, 4.0);
}

TEST (Distortion, PrepareClearsPoisonedToneState)
{
    auto d = makeDistortion (DistType::SoftClip, 0.5f);
    // A NaN impulse on the left drives the tone state to NaN, which the assertion confirms before
    // prepare is called again.
    auto poisoned = effect_test::impulse (64, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    effect_test::run (d, poisoned);
    ASSERT_TRUE (std::isnan (poisoned.left.back()));

    d.prepare (44100.0, 512);
    const auto after = effect_test::processed (d, noise (512));
    EXPECT_TRUE (signal_measure::allFinite (after.left));
    EXPECT_TRUE (signal_measure::allFinite (after.right));
}

TEST (Distortion, FiniteForBoundedInputsWithEveryCurve)
{
    for (const int type : { 0, 1, 2, 3, 4 })
    {
        // Full drive on each of the five curves at mix 0.7, driven by the shared robustness check.
        auto d = makeDistortion (static_cast<DistType> (type), 1.0f, 0.7f);
        SCOPED_TRACE (type);
        effect_test::expectFiniteForBoundedInputs (d);
    }
}
} // namespace
