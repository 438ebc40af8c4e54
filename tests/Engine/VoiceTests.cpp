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
