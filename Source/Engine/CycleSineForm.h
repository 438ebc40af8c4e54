#pragma once

#include "CycleSine.h"

// sin (2 pi phase) for one register of phases, written once for every register width. Each file that includes it
// instantiates it for its own instruction set inside an unnamed namespace, so no copy is shared between files
// built for different processors. Ops gives the width's set, its quadrant (nearest integer and back) and
// quadrantValue (sin or cos by the quadrant's parity, negated in quadrants 2 and 3).
namespace
{
template <typename Ops, typename Floats>
inline Floats sineOfPhasesForm (Floats phases)
{
    using namespace cycle_sine;
    const auto c = [] (float v) { return Ops::set (v); };
    const Floats x = phases * c (6.2831855f);
    const auto k = Ops::nearest (x * c (0.63661977f)); // nearest quadrant
    const Floats kf = Ops::toFloats (k);
    Floats r = x - kf * c (halfPi1);
    r = r - kf * c (halfPi2);
    r = r - kf * c (halfPi3);
    const Floats z = r * r;

    const Floats sine = ((c (sin1) * z + c (sin2)) * z + c (sin3)) * z * r + r;
    const Floats cosine = ((((c (cos1) * z + c (cos2)) * z + c (cos3)) * z) * z - c (0.5f) * z) + c (1.0f);
    return Ops::quadrantValue (k, sine, cosine);
}
} // namespace
