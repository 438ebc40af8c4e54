/*
 * Drives EarlyReflections at 44.1 kHz one sample at a time, reading outL and outR after each
 * process call. It checks where the discrete taps fall on each side, how a one-sided impulse
 * crosses over, how equal inputs combine, and that silence stays exactly zero. Expected gains are
 * formed in double and then rounded to float, so exact equality holds.
 */
#include "Effects/EarlyReflections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct Response
{
    std::vector<float> left, right;
};

// Feeds an impulse on the first sample only. The 4000 default samples cover the last left tap at
// 3334.
Response respond (float inL, float inR, int n = 4000)
{
    EarlyReflections er (44100);
    Response r;
    for (int i = 0; i < n; ++i)
    {
        er.process (i == 0 ? inL : 0.0f, i == 0 ? inR : 0.0f);
        r.left.push_back (er.outL);
        r.right.push_back (er.outR);
    }
    return r;
}

// The discrete reflections stand well above the low-passed cross path.
std::vector<int> spikes (const std::vector<float>& x, float threshold)
{
    std::vector<int> at;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            at.push_back (static_cast<int> (i));
    return at;
}

int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return static_cast<int> (i);
    return -1;
}

TEST (EarlyReflections, TapsFallAtTheirSamplePositionsAt44k1)
{
    const auto r = respond (1.0f, 1.0f);
    // A threshold of 0.08 keeps only the discrete taps, filtering out the lower cross path.
    EXPECT_EQ (spikes (r.left, 0.08f), (std::vector<int> { 931, 1209, 1310, 1394, 1456, 3334 }));
    EXPECT_EQ (spikes (r.right, 0.08f), (std::vector<int> { 1085, 1363, 1425, 1562, 1606, 1795 }));
}

TEST (EarlyReflections, LeftImpulseReachesBothSidesAndCrossesLater)
{
    const auto r = respond (1.0f, 0.0f);
    // 0.2 × 0.70710677 is computed in double and then rounded to float, to match the effect bit
    // for bit.
    const float firstTap = static_cast<float> (0.2 * static_cast<double> (0.70710677f));
    EXPECT_EQ (firstNonZero (r.left), 931);
    EXPECT_EQ (r.left[931], firstTap);
    // Left taps reach the right side 36 samples later through the cross low-pass, before its own first tap.
    EXPECT_EQ (firstNonZero (r.right), 931 + 36);
    EXPECT_NEAR (r.right[1085], firstTap, 0.02f);
    // The right taps cross to the left from 1085 + 36 on.
    EXPECT_EQ (r.left[1120], 0.0f);
    EXPECT_NE (r.left[1121], 0.0f);
}

TEST (EarlyReflections, EqualInputsSumAtOneOverRootTwoEach)
{
    const auto r = respond (0.5f, 0.5f);
    // Two inputs of 0.5 give the first tap 0.2 × 2 × 0.70710677 × 0.5.
    EXPECT_EQ (r.left[931], static_cast<float> (0.2 * static_cast<double> (2.0f * 0.70710677f * 0.5f)));
}

TEST (EarlyReflections, SilenceGivesExactZero)
{
    // After 5000 samples of zero input, every output must still be exactly 0.
    const auto r = respond (0.0f, 0.0f, 5000);
    EXPECT_EQ (firstNonZero (r.left), -1);
    EXPECT_EQ (firstNonZero (r.right), -1);
}
} // namespace
