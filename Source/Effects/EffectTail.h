#pragma once

#include <cmath>
#include <limits>

// How long the effects ring on after their input ends, counted until what they hold has fallen 100 dB below what
// went in: well under the last bit of a 16-bit render.
namespace effect_tail
{
constexpr double floorGain = 1.0e-5;

// Trips round a loop of this gain until the floor is reached: 0 with no loop, infinite for one that never decays.
// A long input builds the loop up to 1 / (1 - gain) of its own level, and that has to fall too.
inline double passesToFloor (double loopGain)
{
    const double gain = std::abs (loopGain);
    if (! (gain > 0.0))
        return 0.0;
    if (! (gain < 1.0))
        return std::numeric_limits<double>::infinity();
    return std::log (floorGain * (1.0 - gain)) / std::log (gain);
}
} // namespace effect_tail
