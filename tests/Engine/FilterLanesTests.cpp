#include "Engine/Filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// Stepping filters together must give bit for bit what each gives alone, whatever the settings,
// the number of filters and the mix of types among them.
TEST (FilterLanes, MatchEachFilterStepAloneExactly)
{
    std::mt19937 rng (77);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    struct Case
    {
        int count;
        std::vector<int> types; // cycled over the filters
    };
    const Case cases[] = {
        { 1, { 1 } }, { 2, { 1 } }, { 5, { 1 } }, { 16, { 1 } }, { 20, { 1 } }, { 5, { 1, 0, 1, 6, 1 } },
        { 19, { 1, 1, 0 } },
        { 4, { 0, 2, 3, 4 } }, { 4, { 5, 6, 7, 9 } },
    };

    for (const auto& c : cases)
    {
        for (const float scale : { 0.5f, 3.0f, 1.0e4f })
        {
            SCOPED_TRACE (testing::Message() << c.count << " filters, input scale " << scale);
            std::vector<std::unique_ptr<Filter>> together, alone;
            for (int k = 0; k < 2 * c.count; ++k)
            {
                auto& f = (k < c.count ? together : alone).emplace_back (std::make_unique<Filter>());
                f->prepare (48000.0, 256);
                f->setType (static_cast<FilterType> (c.types[static_cast<size_t> (k % c.count) % c.types.size()]));
            }
            std::vector<Filter*> lanes;
            for (auto& f : together)
                lanes.push_back (f.get());

            for (int i = 0; i < 3000; ++i)
            {
                for (int k = 0; k < c.count; ++k)
                {
                    const float cutoff = 20.0f + 19980.0f * unit (rng) * unit (rng);
                    const float resonance = i % 500 == 0 ? unit (rng) : -1.0f;
                    const float drive = unit (rng) < 0.5f ? 0.0f : unit (rng);
                    for (auto* f : { together[static_cast<size_t> (k)].get(), alone[static_cast<size_t> (k)].get() })
                    {
                        f->setCutoff (cutoff);
                        if (resonance >= 0.0f)
                        {
                            f->setResonance (resonance);
                            f->setDrive (drive);
                        }
                    }
                }

                std::vector<float> x (static_cast<size_t> (c.count)), expected (x.size());
                for (size_t k = 0; k < x.size(); ++k)
                {
                    x[k] = scale * (2.0f * unit (rng) - 1.0f);
                    expected[k] = alone[k]->processSample (x[k]);
                }
                Filter::processSamples (lanes.data(), x.data(), c.count);
                for (size_t k = 0; k < x.size(); ++k)
                    ASSERT_EQ (x[k], expected[k]) << "filter " << k << ", sample " << i;
            }
        }
    }
}
} // namespace
