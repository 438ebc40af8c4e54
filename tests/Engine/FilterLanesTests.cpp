#include "Engine/Filter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Stepping filters together must give bit for bit what each gives alone, whatever the settings,
// the number of filters, the block length and the mix of types among them, with the SSE2 lane kernel and
// with the widest one the processor runs. Paired filters read one cutoff array, as a voice's two channels do,
// mostly with the same resonance and now and then not.
TEST (FilterLanes, MatchEachFilterStepAloneExactly)
{
    std::mt19937 rng (77);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    struct Case
    {
        int count;
        std::vector<int> types; // cycled over the filters
        bool paired = false;
    };
    const Case cases[] = {
        { 1, { 1 } }, { 2, { 1 } }, { 5, { 1 } }, { 16, { 1 } }, { 20, { 1 } }, { 32, { 1 } }, { 37, { 1 } },
        { 5, { 1, 0, 1, 6, 1 } }, { 19, { 1, 1, 0 } }, { 16, { 0 } }, { 33, { 0 } },
        { 4, { 0, 2, 3, 4 } }, { 4, { 5, 6, 7, 9 } },
        { 16, { 1 }, true }, { 16, { 0 }, true }, { 12, { 1, 1, 0, 0, 6, 6 }, true }, { 7, { 1, 1, 0 }, true },
    };

    for (const bool wide : { false, true })
    for (const auto& c : cases)
    {
        for (const float scale : { 0.5f, 3.0f, 1.0e4f, 3.0e7f })
        {
            SCOPED_TRACE (testing::Message() << c.count << " filters, input scale " << scale << (wide ? ", wide lanes" : ""));
            std::vector<std::unique_ptr<Filter>> together, alone;
            for (int k = 0; k < 2 * c.count; ++k)
            {
                auto& f = (k < c.count ? together : alone).emplace_back (std::make_unique<Filter>());
                f->prepare (48000.0, 256);
                f->useWideLanes (wide);
                f->setType (static_cast<FilterType> (c.types[static_cast<size_t> (k % c.count) % c.types.size()]));
            }
            std::vector<Filter*> lanes;
            for (auto& f : together)
                lanes.push_back (f.get());

            // Blocks of every length up to past the kernel's pass.
            std::vector<float> lastCutoff (together.size(), 1000.0f);
            std::uniform_int_distribution<int> blockLength (1, 80);
            for (int done = 0; done < 3000;)
            {
                const int n = blockLength (rng);
                std::vector<std::vector<float>> blocks (together.size()), expected (together.size()), cutoffs (together.size());
                float partnerResonance = -1.0f;
                for (size_t k = 0; k < together.size(); ++k)
                {
                    const bool follows = c.paired && k % 2 == 1;
                    float resonance = unit (rng) < 0.2f ? unit (rng) : -1.0f;
                    if (follows && unit (rng) < 0.8f)
                        resonance = partnerResonance;
                    partnerResonance = resonance;
                    const float drive = unit (rng) < 0.5f ? 0.0f : unit (rng);
                    for (auto* f : { together[k].get(), alone[k].get() })
                        if (resonance >= 0.0f)
                        {
                            f->setResonance (resonance);
                            f->setDrive (drive);
                        }

                    // Blocks that hold the last cutoff throughout, and blocks that move it: both paths must
                    // skip unchanged values alike.
                    const bool holdBlock = unit (rng) < 0.4f;
                    for (int i = 0; i < n; ++i)
                    {
                        const bool hold = holdBlock || (i > 0 && unit (rng) < 0.5f);
                        float cutoff = hold ? lastCutoff[k] : 20.0f + 19980.0f * unit (rng) * unit (rng);
                        if (follows)
                            cutoff = cutoffs[k - 1][static_cast<size_t> (i)];
                        lastCutoff[k] = cutoff;
                        cutoffs[k].push_back (cutoff);
                        // Now and then a sample no voice should send: it must be bounded alike.
                        const float oddOne = unit (rng) < 0.5f ? std::numeric_limits<float>::infinity()
                                                               : std::numeric_limits<float>::quiet_NaN();
                        blocks[k].push_back (unit (rng) < 0.002f ? oddOne : scale * (2.0f * unit (rng) - 1.0f));
                        alone[k]->setCutoff (cutoff);
                        expected[k].push_back (alone[k]->processSample (blocks[k].back()));
                    }
                }

                std::vector<float*> buffers;
                std::vector<const float*> cutoffPointers;
                for (size_t k = 0; k < together.size(); ++k)
                {
                    buffers.push_back (blocks[k].data());
                    cutoffPointers.push_back (c.paired && k % 2 == 1 ? cutoffPointers.back() : cutoffs[k].data());
                }
                Filter::processBlocks (lanes.data(), buffers.data(), cutoffPointers.data(), c.count, n);
                for (size_t k = 0; k < together.size(); ++k)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (blocks[k][static_cast<size_t> (i)], expected[k][static_cast<size_t> (i)])
                            << "filter " << k << ", sample " << done + i;
                done += n;
            }
        }
    }
}
} // namespace
