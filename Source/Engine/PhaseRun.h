#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

// Oscillator and LFO phases advance by repeated float additions of an increment, wrapping at 1.
// While the phase stays below the next power of two every addition rounds to the same step on the
// same grid, so a run of them is phase + k * step exactly, with no chain of additions to wait on.
struct PhaseRun
{
    int additions = 0; // additions that may be taken as one; 0 when they must be taken singly
    float step = 0.0f; // what each of them adds

    // The run from `phase`, at most maxAdditions long. Only phases inside the cycle qualify, so the
    // wrap at 1 (and any phase outside 0..1) is always left to single additions.
    static PhaseRun from (float phase, float increment, int maxAdditions) noexcept
    {
        const bool inCycle = phase >= std::numeric_limits<float>::min() && phase < 1.0f;
        if (maxAdditions < 1 || ! inCycle || ! (increment >= 0.0f))
            return {};

        const float top = nextPowerOfTwoAbove (phase);

        // Both differences are exact. A tie rounds to even, which can make the first addition
        // differ from the rest; once two agree every later one does.
        const float next = phase + increment;
        const float step = next - phase;
        if (! (next < top) || (next + increment) - next != step)
            return {};

        if (step == 0.0f)
            return { maxAdditions, 0.0f }; // too small an increment to move this phase at all

        // Each run stays below the top, where k * step and the sum stay exact. Both differences are
        // whole numbers of grid steps below 2^24, so the float quotient rounds on the right side of
        // any whole number it is not.
        const float room = top - phase;
        const float quotient = room / step;
        const auto whole = static_cast<int> (quotient);
        const int belowTop = static_cast<float> (whole) == quotient ? whole - 1 : whole;
        return { std::min (belowTop, maxAdditions), step };
    }

private:
    // For a positive normal float: the power of two its exponent field names, doubled.
    static float nextPowerOfTwoAbove (float x) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        bits = (bits & 0x7f800000u) + 0x00800000u;
        float top;
        std::memcpy (&top, &bits, sizeof top);
        return top;
    }
};
