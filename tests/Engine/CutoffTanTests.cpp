#include "Engine/CutoffTan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#if defined(__SSE2__)
namespace
{
// Within two and a half float steps of the exact tangent over every argument a cutoff gives (20 Hz at 192 kHz up to 0.49 of
// any rate), around pi / 4 where the two halves meet included; the four-lane form gives the scalar's values.
TEST (CutoffTan, FollowsTheExactTangentAndBothFormsAgree)
{
    std::vector<float> arguments { 20.0f * 3.1415927f / 192000.0f, 0.49f * 3.1415927f, cutoff_tan::quarterPi,
                                   std::nextafter (cutoff_tan::quarterPi, 0.0f), std::nextafter (cutoff_tan::quarterPi, 2.0f) };
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> exponent (-9.0f, std::log2 (0.49f * 3.1415927f));
    while (arguments.size() < 200000)
        arguments.push_back (std::exp2 (exponent (rng)));

    for (size_t i = 0; i + 4 <= arguments.size(); i += 4)
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, cutoff_tan::tan (_mm_loadu_ps (arguments.data() + i)));
        for (size_t k = 0; k < 4; ++k)
        {
            const float x = arguments[i + k];
            const double exact = std::tan (static_cast<double> (x));
            const double step = std::ldexp (1.0, std::ilogb (exact) - 23);
            ASSERT_LE (std::fabs (cutoff_tan::tan (x) - exact), 2.5 * step) << "tan " << x;
            ASSERT_EQ (lanes[k], cutoff_tan::tan (x)) << "tan " << x;
        }
    }
}
} // namespace
#endif
