#include "Engine/LadderTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Distance in representable floats; the mapping is monotonic across zero.
int64_t orderedBits (float f)
{
    int32_t i;
    std::memcpy (&i, &f, sizeof i);
    return i < 0 ? static_cast<int64_t> (std::numeric_limits<int32_t>::min()) - i : i;
}

int64_t ulpDistance (float a, float b)
{
    return std::abs (orderedBits (a) - orderedBits (b));
}

float correctlyRounded (float x)
{
    return static_cast<float> (std::tanh (static_cast<double> (x)));
}

// Calls `check` on about sixty million floats of both signs, every magnitude from the smallest to infinity.
template <typename Check>
void acrossTheFloats (Check&& check)
{
    constexpr uint32_t infinityBits = 0x7f800000u;
    constexpr uint32_t stride = 71; // odd, so every mantissa pattern turns up
    for (uint32_t bits = 1; bits <= infinityBits; bits += (bits >= infinityBits - stride ? 1 : stride))
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        check (x);
        check (-x);
    }
}
} // namespace

TEST (LadderTanh, WithinSixUlpOfTanhAcrossTheFloats)
{
    int64_t worst = 0;
    float worstInput = 0.0f;
    int outsideRange = 0;
    acrossTheFloats ([&] (float x) {
        const float t = ladder_tanh::tanh (x);
        const int64_t distance = ulpDistance (t, correctlyRounded (x));
        if (distance > worst)
        {
            worst = distance;
            worstInput = x;
        }
        outsideRange += std::abs (t) > 1.0f ? 1 : 0;
    });
    EXPECT_LE (worst, 6) << "at " << worstInput;
    EXPECT_EQ (outsideRange, 0);

    EXPECT_EQ (ladder_tanh::tanh (0.0f), 0.0f);
    EXPECT_EQ (ladder_tanh::tanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (ladder_tanh::tanh (-std::numeric_limits<float>::infinity()), -1.0f);
}

#if defined(__SSE2__)
TEST (LadderTanh, FourLanesMatchTheScalarFormBitForBit)
{
    alignas (16) float lanes[4] {};
    int filled = 0;
    int mismatches = 0;
    acrossTheFloats ([&] (float x) {
        lanes[filled++] = x;
        if (filled < 4)
            return;
        filled = 0;
        alignas (16) float out[4];
        _mm_store_ps (out, ladder_tanh::tanh (_mm_load_ps (lanes)));
        for (int k = 0; k < 4; ++k)
        {
            const float expected = ladder_tanh::tanh (lanes[k]);
            mismatches += std::memcmp (&out[k], &expected, sizeof expected) != 0 ? 1 : 0;
        }
    });
    EXPECT_EQ (mismatches, 0);
}
#endif

// The ladder leaves the clamps out wherever its input cannot pass 1: there both forms must agree exactly.
TEST (LadderTanh, WithoutClampsTheSameWhereTheInputIsBounded)
{
    int mismatches = 0;
    const float limit = std::nextafter (1.0f, 2.0f) * 1.001f; // a stage overshoots 1 by rounding at most
    for (float x = 0.0f; x <= limit; x = std::nextafter (x, 2.0f) + (x > 1.0e-30f ? x * 3.0e-6f : 0.0f))
        for (const float v : { x, -x })
        {
            const float clamped = ladder_tanh::tanh (v);
            const float bounded = ladder_tanh::tanhOfBounded (v);
            mismatches += std::memcmp (&clamped, &bounded, sizeof bounded) != 0 ? 1 : 0;
        }
    EXPECT_EQ (mismatches, 0);
}
