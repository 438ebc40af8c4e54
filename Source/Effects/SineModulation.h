#pragma once

#include "AllpassFilter.h"

// The slow sine that pulls a tank allpass's read point forward: (sin (hz × phase) × 0.5 + 0.5) × 0.0005 seconds.
// The allpass reads whole samples, so most samples the sine cannot move its read point. After each evaluation
// this finds a radius around the sine's value inside which the read distance provably stays the same (the
// distance only ever steps one way as the value rises), and holds the evaluated value while the sine's argument
// has moved less than that radius (the sine moves no further than its argument). The allpass then reads exactly
// where an evaluation on every sample would have put it.
class SineModulation
{
public:
    SineModulation (double hz, const AllpassFilter& target) noexcept : frequency (hz), allpass (target) {}

    // The modulation in seconds at `phase` (2π × seconds of running time).
    float at (double phase) noexcept;

    // The modulation for one value of the sine.
    static float valueFor (double sine) noexcept { return static_cast<float> ((sine * 0.5 + 0.5) * 0.0005); }

private:
    double safeRadius (double sine, int distance) const noexcept;

    double frequency;
    const AllpassFilter& allpass;
    double heldArgument = 0.0;
    double heldRadius = -1.0; // below zero: nothing held yet
    float held = 0.0f;
};
