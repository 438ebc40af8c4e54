#include "Engine/NoiseSource.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The white numbers are juce::Random's, for runs of every length modulo four, and the generator is left where it would be.
TEST (NoiseSource, WhiteNumbersAreTheGeneratorsOwn)
{
    for (const int count : { 0, 1, 2, 3, 4, 5, 6, 7, 64, 65 })
    {
        juce::Random reference (12345 + count);
        std::vector<float> values (static_cast<size_t> (count));
        const auto seed = noise_source::white (static_cast<uint64_t> (reference.getSeed()), values.data(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (values[static_cast<size_t> (i)], 2.0f * reference.nextFloat() - 1.0f) << count << ", " << i;
        EXPECT_EQ (seed, static_cast<uint64_t> (reference.getSeed())) << count;
    }
}

// The colour filter stays within float rounding of the one-pole stepped a sample at a time, for the darkest and
// the brightest colour, over runs of any length that carry their state on.
TEST (NoiseSource, ColourFollowsTheOnePoleWithinRounding)
{
    for (const float c : { 0.026f, 0.3f, 0.9f, 1.0f })
    {
        juce::Random random (7);
        float state = 0.0f, expected = 0.0f;
        for (const int count : { 1, 3, 4, 7, 64, 5, 64, 2 })
        {
            std::vector<float> values (static_cast<size_t> (count));
            for (auto& v : values)
                v = 2.0f * random.nextFloat() - 1.0f;
            auto input = values;
            state = noise_source::colour (state, c, values.data(), count);
            for (int i = 0; i < count; ++i)
            {
                expected += (input[static_cast<size_t> (i)] - expected) * c;
                ASSERT_NEAR (values[static_cast<size_t> (i)], expected, 1.0e-6f) << "c " << c << ", sample " << i;
            }
            ASSERT_EQ (state, values.back());
        }
    }
}
} // namespace
