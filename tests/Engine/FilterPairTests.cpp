/*
 * Checks that processSamplePair, which steps a left and a right filter together in place, matches
 * two filters stepped alone bit for bit. It covers type values 0 through 8, three input scales and
 * a new random cutoff on every sample. All four filters get identical resonance, drive and cutoff,
 * so the pairing is the only difference between them.
 */
#include "Engine/Filter.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// The paired step must give bit for bit what two separate filters give, whatever the settings.
TEST (FilterPair, MatchesTwoSeparateFiltersExactly)
{
    std::mt19937 rng (77);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int type = 0; type <= 8; ++type)
    {
        for (const float scale : { 0.5f, 3.0f, 1.0e4f })
        {
            SCOPED_TRACE (testing::Message() << "type " << type << ", input scale " << scale);
            Filter pairedL, pairedR, singleL, singleR;
            for (auto* f : { &pairedL, &pairedR, &singleL, &singleR })
            {
                f->prepare (48000.0, 256);
                f->setType (static_cast<FilterType> (type));
            }

            for (int i = 0; i < 4000; ++i)
            {
                // Resonance and drive change every 500 samples, and drive is zero half the time,
                // so both the drive stage and its bypass are compared.
                if (i % 500 == 0)
                {
                    const float resonance = unit (rng), drive = unit (rng) < 0.5f ? 0.0f : unit (rng);
                    for (auto* f : { &pairedL, &pairedR, &singleL, &singleR })
                    {
                        f->setResonance (resonance);
                        f->setDrive (drive);
                    }
                }
                const float cutoff = 20.0f + 19980.0f * unit (rng) * unit (rng);
                for (auto* f : { &pairedL, &pairedR, &singleL, &singleR })
                    f->setCutoff (cutoff);

                float l = scale * (2.0f * unit (rng) - 1.0f), r = scale * (2.0f * unit (rng) - 1.0f);
                const float expectedL = singleL.processSample (l);
                const float expectedR = singleR.processSample (r);
                // l and r are overwritten in place with the paired outputs.
                Filter::processSamplePair (pairedL, pairedR, l, r);
                ASSERT_EQ (l, expectedL) << "sample " << i;
                ASSERT_EQ (r, expectedR) << "sample " << i;
            }
        }
    }
}
} // namespace
