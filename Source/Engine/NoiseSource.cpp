#include "NoiseSource.h"

#include <limits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace noise_source
{
#if defined(__SSE2__)
namespace
{
// The four states' numbers as toValue gives them. A 32-bit number is converted as its upper and lower halves,
// whose sum rounds once, as the single conversion does.
inline void storeValues (const uint64_t* states, float* out) noexcept
{
    const __m128i bits = _mm_set_epi32 (static_cast<int> (states[3] >> 16), static_cast<int> (states[2] >> 16),
                                        static_cast<int> (states[1] >> 16), static_cast<int> (states[0] >> 16));
    const __m128 upper = _mm_mul_ps (_mm_cvtepi32_ps (_mm_srli_epi32 (bits, 16)), _mm_set1_ps (65536.0f));
    const __m128 lower = _mm_cvtepi32_ps (_mm_and_si128 (bits, _mm_set1_epi32 (0xffff)));
    const __m128 unit = _mm_mul_ps (_mm_add_ps (upper, lower), _mm_set1_ps (1.0f / 4294967296.0f));
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 isOne = _mm_cmpeq_ps (unit, one);
    const __m128 below = _mm_set1_ps (1.0f - std::numeric_limits<float>::epsilon());
    const __m128 result = _mm_or_ps (_mm_and_ps (isOne, below), _mm_andnot_ps (isOne, unit));
    _mm_storeu_ps (out, _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (2.0f), result), one));
}
} // namespace
#endif

// juce::Random's own generator and float, inline: one number per sample, from -1 to 1. The generator runs four
// interleaved chains, each four steps at a time: the same numbers, without every sample waiting on the last.
uint64_t white (uint64_t seed, float* values, int count) noexcept
{
    constexpr uint64_t multiplier = 0x5deece66dULL, increment = 11, mask = 0xffffffffffffULL;
    const auto step = [] (uint64_t state) { return (state * multiplier + increment) & mask; };
    // Four steps in one: state' = a state + b.
    constexpr uint64_t multiplier2 = (multiplier * multiplier) & mask;
    constexpr uint64_t increment2 = (multiplier * increment + increment) & mask;
    constexpr uint64_t multiplier4 = (multiplier2 * multiplier2) & mask;
    constexpr uint64_t increment4 = (multiplier2 * increment2 + increment2) & mask;
    const auto toValue = [] (uint64_t state) {
        const auto bits = static_cast<uint32_t> (state >> 16);
        const float result = static_cast<float> (bits) / 4294967296.0f;
        return 2.0f * (result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result) - 1.0f;
    };

    // chain[c] holds the state of sample i + c; `last` the state of the last number taken.
    uint64_t last = seed, chain[4];
    chain[0] = step (seed);
    for (int c = 1; c < 4; ++c)
        chain[c] = step (chain[c - 1]);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        last = chain[3];
#if defined(__SSE2__)
        storeValues (chain, values + i);
#else
        for (int c = 0; c < 4; ++c)
            values[i + c] = toValue (chain[c]);
#endif
        for (int c = 0; c < 4; ++c)
            chain[c] = (chain[c] * multiplier4 + increment4) & mask;
    }
    for (int c = 0; i < count; ++i, ++c)
    {
        values[i] = toValue (chain[c]);
        last = chain[c];
    }
    return last;
}

// The noise colour's one-pole low-pass, state' = k state + c input with k = 1 - c, worked out four samples at a
// time from the state before them, so the state waits on one multiply-add per four samples.
float colour (float state, float c, float* values, int count) noexcept
{
    const float k = 1.0f - c, k2 = k * k, k3 = k2 * k, k4 = k2 * k2;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const float u1 = c * values[i];
        const float u2 = k * u1 + c * values[i + 1];
        const float u3 = k * u2 + c * values[i + 2];
        const float u4 = k * u3 + c * values[i + 3];
        values[i] = k * state + u1;
        values[i + 1] = k2 * state + u2;
        values[i + 2] = k3 * state + u3;
        state = k4 * state + u4;
        values[i + 3] = state;
    }
    for (; i < count; ++i)
    {
        state = k * state + c * values[i];
        values[i] = state;
    }
    return state;
}
} // namespace noise_source
