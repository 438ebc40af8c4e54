#include "Engine/Voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// A sub-only voice at full fade-in, so its filter input is the sub sine itself.
Voice::SampleFactors subOnly (float increment)
{
    Voice::SampleFactors f;
    f.fadeInStep = 1.0f;
    f.subLevel = 1.0f;
    f.subIncrement = increment;
    return f;
}
} // namespace

// Voices advance their sub phases side by side, one to a vector lane: every voice must get what it gets rendered
// alone, whatever its neighbours, the number of voices (not a multiple of four, some without a sub) or the block
// length (not a multiple of four).
TEST (VoiceTest, SubPhasesSideBySideMatchEachVoiceAlone)
{
    constexpr size_t count = 13;
    std::array<Voice, count> together, alone;
    std::array<Voice*, count> pointers {};
    std::array<Voice::SampleFactors, count> factors {};
    for (size_t k = 0; k < count; ++k)
    {
        for (auto* voice : { &together[k], &alone[k] })
        {
            voice->prepare (sampleRate, blockSize);
            voice->subPhase = 0.07f * static_cast<float> (k);
        }
        pointers[k] = &together[k];
        // Quick phases wrap within a block; voice 5 has no sub and must keep its phase.
        factors[k] = subOnly (0.0013f + 0.0371f * static_cast<float> (k));
        if (k == 5)
            factors[k].subLevel = 0.0f;
    }

    std::vector<double> expectedPhase (count);
    for (size_t k = 0; k < count; ++k)
        expectedPhase[k] = together[k].subPhase;

    for (const int n : { 256, 131, 3, 200 })
    {
        SCOPED_TRACE (n);
        // The oscillators would have written the filter input; here it starts silent.
        for (size_t k = 0; k < count; ++k)
            for (auto* voice : { &together[k], &alone[k] })
                std::fill (voice->filterBufferL.begin(), voice->filterBufferL.end(), 0.0f);
        Voice::prepareSamples (pointers.data(), factors.data(), count, n);
        for (size_t k = 0; k < count; ++k)
        {
            Voice* lone = &alone[k];
            Voice::prepareSamples (&lone, &factors[k], 1, n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (together[k].filterBufferL[static_cast<size_t> (i)], alone[k].filterBufferL[static_cast<size_t> (i)])
                    << "voice " << k << " sample " << i;
            ASSERT_EQ (together[k].subPhase, alone[k].subPhase) << "voice " << k;

            // The phase a float accumulator reaches, and its sine.
            if (factors[k].subLevel > 0.0f)
            {
                float p = static_cast<float> (expectedPhase[k]);
                for (int i = 0; i < n; ++i)
                {
                    p += factors[k].subIncrement;
                    if (p >= 1.0f)
                        p -= 1.0f;
                    EXPECT_NEAR (together[k].filterBufferL[static_cast<size_t> (i)], std::sin (6.2831853 * p), 2.0e-6);
                }
                expectedPhase[k] = p;
            }
            EXPECT_EQ (together[k].subPhase, static_cast<float> (expectedPhase[k]));
        }
    }
}

// The wide output curve gives the scalar curve's value bit for bit, across the knee and far past it, on both
// sides, and leaves the samples past its last whole register to the caller.
TEST (VoiceTest, WideSoftClipMatchesTheCurve)
{
    const auto kernel = wideSoftClipKernel();
    if (kernel == nullptr)
        GTEST_SKIP() << "no wide form on this processor";

    std::vector<float> signal, gain, out;
    for (float x = -40.0f; x <= 40.0f; x += 0.0137f)
        signal.push_back (x);
    for (const float edge : { Voice::softClipKnee, -Voice::softClipKnee, std::nextafter (Voice::softClipKnee, 1.0f), 0.0f, -0.0f })
        signal.push_back (edge);
    signal.push_back (0.5f); // a partial register at the end
    gain.assign (signal.size(), 1.0f);
    for (size_t i = 0; i < gain.size(); i += 3)
        gain[i] = 0.37f;
    out.assign (signal.size(), 0.25f);

    const int n = static_cast<int> (signal.size());
    const int done = kernel (signal.data(), gain.data(), out.data(), n, Voice::softClipKnee);
    EXPECT_EQ (done, n - n % 8);
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        const float expected = i < done ? 0.25f + Voice::softClip (signal[k] * gain[k]) : 0.25f;
        ASSERT_EQ (out[k], expected) << "input " << signal[k];
    }
}
