/*
 * Checks that the envelope's bulk paths land bit for bit where a sample-by-sample generator does:
 * advance returns only the last value of its run, and render writes every value. Three generators
 * get the same random settings each round, and the same note-off and mid-run time changes each
 * block. Any drift between the paths therefore builds up across blocks and shows.
 */
#include "Engine/EnvelopeGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// advance (n) and render (n) must leave the envelope exactly where n getNextSample calls leave it,
// through every stage, the loop and the release, with stage lengths changed between blocks as modulation
// changes them; render must also give every one of their values.
TEST (EnvelopeAdvance, MatchesSampleBySampleCallsExactly)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int round = 0; round < 40; ++round)
    {
        EnvelopeGenerator stepped, advanced, rendered;
        // Hold is set only on every third round, so runs both with and without a hold stage are
        // covered.
        const float attack = 0.02f * unit (rng), decay = 0.05f * unit (rng), hold = round % 3 == 0 ? 0.01f : 0.0f;
        const float sustain = unit (rng), release = 0.03f * unit (rng);
        const auto curve = static_cast<CurveType> (round % 3);
        // Loop is on for rounds 1, 5, 9 and so on, where the end of the release restarts the
        // attack.
        const bool loop = round % 4 == 1;
        const float velocity = 0.2f + 0.8f * unit (rng);
        for (auto* e : { &stepped, &advanced, &rendered })
        {
            e->prepare (48000.0);
            e->setAttack (attack);
            e->setDecay (decay);
            e->setHold (hold);
            e->setSustain (sustain);
            e->setRelease (release);
            e->setCurve (curve);
            e->setLoop (loop);
            e->noteOn (velocity);
        }

        for (int block = 0; block < 60; ++block)
        {
            if (block == 30)
                for (auto* e : { &stepped, &advanced, &rendered })
                    e->noteOff();
            if (block % 7 == 3)
            {
                const float a = 0.02f * unit (rng), d = 0.05f * unit (rng), r = 0.03f * unit (rng);
                for (auto* e : { &stepped, &advanced, &rendered })
                {
                    e->setAttack (a);
                    e->setDecay (d);
                    e->setRelease (r);
                }
            }
            // Block lengths run from 0 to 299. For a zero-length block the reference still takes
            // one sample, so advance (0) and a one-sample render must match one getNextSample call
            // in both value and state.
            const int n = static_cast<int> (rng() % 300);
            std::vector<float> expected (static_cast<size_t> (std::max (n, 1)));
            for (auto& value : expected)
                value = stepped.getNextSample();
            ASSERT_EQ (advanced.advance (n), expected.back()) << "round " << round << ", block " << block;
            // An idle mismatch would mean the bulk path finished a release, or stayed in one, at a
            // different sample.
            ASSERT_EQ (advanced.isActive(), stepped.isActive());

            std::vector<float> values (expected.size());
            rendered.render (values.data(), std::max (n, 1));
            ASSERT_EQ (values, expected) << "round " << round << ", block " << block;
        }
    }
}
} // namespace
