/*
 * Tests Nested by comparing it against AllpassFilter. With an identity Wrap inside, it must match
 * a plain allpass of the same settings on 20000 noise samples. With an inverting Wrap, the delayed
 * part must come back with its sign flipped.
 */
#include "Effects/AllpassFilter.h"
#include "Effects/Nested.h"
#include "Effects/Wrap.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
TEST (Nested, WithIdentityInnerMatchesAnAllpassSampleForSample)
{
    Wrap identity ([] (float x) { return x; });
    // Both filters get the same 0.047, 0.3 and 44100, so any difference comes from the inner
    // processor.
    Nested nested (0.047f, 0.3f, &identity, 44100);
    AllpassFilter plain (0.047f, 0.3f, 44100);

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    for (int i = 0; i < 20000; ++i)
    {
        const float x = u (rng);
        ASSERT_EQ (nested.process (x), plain.process (x)) << i;
    }
}

TEST (Nested, DelayedSignalPassesThroughTheInnerProcessor)
{
    Wrap invert ([] (float x) { return -x; });
    // With gain 0.5 the direct output is -0.5. Samples 1 to 220 must be exactly 0, and the delayed
    // part arrives at sample 221 as 1 - 0.5² = 0.75, which is then inverted.
    Nested nested (0.005f, 0.5f, &invert, 44100);
    EXPECT_FLOAT_EQ (nested.process (1.0f), -0.5f);
    for (int i = 1; i < 221; ++i)
        ASSERT_EQ (nested.process (0.0f), 0.0f) << i;
    // The line gives back 0.75 after its full length; the inner processor turns it round.
    EXPECT_FLOAT_EQ (nested.process (0.0f), -0.75f);
}
} // namespace
