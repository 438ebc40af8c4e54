/*
 * Tests LateReverb, allocated on the heap, by calling process with the elapsed seconds (i / rate)
 * and a left and right input. outL and outR are read after each call. It checks the direct path of
 * the first sample, exact silence, and that raising the public decay field makes the tail fall
 * away more slowly.
 */
#include "Effects/LateReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
TEST (LateReverb, FirstSampleIsTheNestedAllpassesDirectPath)
{
    auto late = std::make_unique<LateReverb> (44100);
    // An impulse on the first call comes straight out at -0.3 on both sides.
    late->process (0.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ (late->outL, -0.3f);
    EXPECT_FLOAT_EQ (late->outR, -0.3f);
}

TEST (LateReverb, SilenceGivesExactZero)
{
    auto late = std::make_unique<LateReverb> (48000);
    for (int i = 0; i < 48000; ++i)
    {
        late->process (static_cast<float> (i) / 48000.0f, 0.0f, 0.0f);
        ASSERT_EQ (late->outL, 0.0f);
        ASSERT_EQ (late->outR, 0.0f);
    }
}

// Energy of the tail in successive quarter-second windows after an impulse: a lower decay dies away faster.
double tailDropDb (float decay)
{
    // Compares energy in the window from 0.25 to 0.5 s with the window from 1.5 to 2 s after an
    // impulse, in dB.
    constexpr int rate = 48000;
    auto late = std::make_unique<LateReverb> (rate);
    late->decay = decay;
    double early = 0.0, later = 0.0;
    for (int i = 0; i < 2 * rate; ++i)
    {
        const float x = i == 0 ? 1.0f : 0.0f;
        late->process (static_cast<float> (i) / rate, x, x);
        const double e = static_cast<double> (late->outL) * late->outL + static_cast<double> (late->outR) * late->outR;
        if (i >= rate / 4 && i < rate / 2)
            early += e;
        else if (i >= 3 * rate / 2)
            later += e;
    }
    return 10.0 * std::log10 (early / later);
}

TEST (LateReverb, HigherDecayRingsLonger)
{
    const double shortTail = tailDropDb (0.15f);
    const double longTail = tailDropDb (0.88f);
    // Decay 0.15 must drop at least 20 dB more than decay 0.88, and even 0.88 must drop by more
    // than 3 dB.
    EXPECT_GT (shortTail, longTail + 20.0);
    EXPECT_GT (longTail, 3.0);
}
} // namespace
