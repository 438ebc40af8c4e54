#include "Engine/CycleSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Within one and a half float steps of the exact sine of the float argument (a library sine is within one), for
// phases all over the cycle, the quadrant edges and the zero crossings included, and for runs of any length.
TEST (CycleSine, FollowsTheExactSineWithinAFloatStep)
{
    std::vector<float> phases { 0.0f, 1.0e-30f, 1.0e-7f, 0.125f, 0.25f, 0.5f, 0.75f, std::nextafter (1.0f, 0.0f),
                                std::nextafter (0.5f, 0.0f), std::nextafter (0.5f, 1.0f), 0.999f, 0.3751f };
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    while (phases.size() < 400000)
        phases.push_back (unit (rng));

    for (const int count : { 1, 3, 4, 63, static_cast<int> (phases.size()) })
    {
        std::vector<float> values (phases.begin(), phases.begin() + count);
        values.resize (static_cast<size_t> ((count + 3) & ~3));
        cycle_sine::sinesOfPhasesInPlace (values.data(), count);
        for (int i = 0; i < count; ++i)
        {
            const float argument = 6.2831855f * phases[static_cast<size_t> (i)];
            const double exact = std::sin (static_cast<double> (argument));
            const double step = std::ldexp (1.0, std::ilogb (std::max (std::fabs (exact), 1.0e-30)) - 23);
            ASSERT_LE (std::fabs (values[static_cast<size_t> (i)] - exact), 1.5 * step)
                << "phase " << phases[static_cast<size_t> (i)] << " of a run of " << count;
        }
    }
}

// The form chosen for this processor gives the portable form's values bit for bit, for runs of any length.
TEST (CycleSine, FastestFormMatchesThePortableOne)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int count = 1; count <= 40; ++count)
    {
        std::vector<float> portable (static_cast<size_t> ((count + 3) & ~3)), fastest;
        for (int i = 0; i < count; ++i)
            portable[static_cast<size_t> (i)] = unit (rng);
        fastest = portable;
        cycle_sine::sinesOfPhasesInPlace (portable.data(), count);
        cycle_sine::fastest() (fastest.data(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (fastest[static_cast<size_t> (i)], portable[static_cast<size_t> (i)]) << count << ", " << i;
    }
}
} // namespace
