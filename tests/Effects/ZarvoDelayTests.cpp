/*
 * Checks that a delay line sized in seconds gets a whole-sample length rounded up from a float
 * product, that process returns its input length minus one samples later, and that reads by
 * seconds look back whole samples. impulseLatency feeds a unit impulse and reports the first
 * nonzero output; both the length cases and the resize test rely on it.
 */
#include "Effects/ZarvoDelay.h"

#include <gtest/gtest.h>

namespace
{
// Index at which a single 1 fed through `process` comes out.
int impulseLatency (ZarvoDelay& line, int maxSamples)
{
    // Returns -1 when nothing nonzero comes out within maxSamples, so a line that never passes the
    // impulse fails the latency comparison instead of looping on.
    for (int i = 0; i < maxSamples; ++i)
        if (line.process (i == 0 ? 1.0f : 0.0f) != 0.0f)
            return i;
    return -1;
}

struct LengthCase
{
    float seconds;
    int rate;
    int expectedLength;
};

class ZarvoDelayLength : public ::testing::TestWithParam<LengthCase>
{
};

// Lengths round up from a single-precision product: 48000 x 0.068 is 3264.0002 in floats.
TEST_P (ZarvoDelayLength, ProcessDelaysByLengthMinusOne)
{
    const auto c = GetParam();
    ZarvoDelay line (c.seconds, c.rate);
    EXPECT_EQ (line.size(), c.expectedLength);
    // Twice the length leaves room to see the impulse; for example 0.005 s at 44100 is 220.5
    // samples, rounded up to 221, so the impulse comes out at index 220.
    EXPECT_EQ (impulseLatency (line, 2 * c.expectedLength), c.expectedLength - 1);
}

INSTANTIATE_TEST_SUITE_P (Lengths, ZarvoDelayLength,
                          ::testing::Values (LengthCase { 0.005f, 44100, 221 },
                                             LengthCase { 0.068f, 48000, 3265 },
                                             LengthCase { 0.1f, 44100, 4410 },
                                             LengthCase { 0.0008f, 44100, 36 },
                                             LengthCase { 0.108f, 44100, 4763 }));

TEST (ZarvoDelay, ReadBySecondsLooksBackWholeSamples)
{
    ZarvoDelay line (0.1f, 44100);
    line.write (1.0f);
    // 0.0211 s at 44100 is about 930.5 samples; the 1 written first must be found only once 930
    // further writes follow it, never before.
    for (int i = 1; i < 931; ++i)
    {
        EXPECT_EQ (line.read (0.0211f), 0.0f) << i;
        line.write (0.0f);
    }
    EXPECT_EQ (line.read (0.0211f), 1.0f);
    EXPECT_EQ (line.read (0.1f), line.read());
}

TEST (ZarvoDelay, KeepsDelayingAcrossManyWraps)
{
    ZarvoDelay line (0.005f, 44100);
    for (int i = 0; i < 221 * 5000 + 17; ++i)
        line.write (static_cast<float> (i % 1000));
    for (int i = 0; i < 1000; ++i)
    {
        // Each output is the input from 220 writes back, one less than the 221-sample length, even
        // after the buffer has wrapped about 5000 times.
        const float expected = static_cast<float> ((221 * 5000 + 17 + i - 220) % 1000);
        ASSERT_EQ (line.process (static_cast<float> ((221 * 5000 + 17 + i) % 1000)), expected) << i;
    }
}

TEST (ZarvoDelay, ResizeClearsToTheNewLengthAndRejectsNonsense)
{
    ZarvoDelay line (44100);
    EXPECT_EQ (line.size(), 0);
    line.resize (0.005f);
    EXPECT_EQ (line.size(), 221);
    EXPECT_EQ (impulseLatency (line, 500), 220);
    // A negative length leaves the line with no samples.
    line.resize (-1.0f);
    EXPECT_EQ (line.size(), 0);
}
} // namespace
