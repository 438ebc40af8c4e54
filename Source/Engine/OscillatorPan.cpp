/*
 * Computes balance-law pan gains and scales a block by them, ramping linearly from the previous
 * block's gains to the new ones unless a reset asked for no ramp.
 */
#include "OscillatorPan.h"

#include <algorithm>
#include <cmath>

OscillatorPan::Gains OscillatorPan::gainsFor (float pan) noexcept
{
    const float p = std::isnan (pan) ? 0.0f : std::clamp (pan, -1.0f, 1.0f);
    // For example, pan 0.5 gives left 0.5 and right min(1, 1.5) = 1.
    return { std::min (1.0f, 1.0f - p), std::min (1.0f, 1.0f + p) };
}

void OscillatorPan::process (float* left, float* right, int numSamples, float pan) noexcept
{
    const Gains target = gainsFor (pan);
    const Gains from = primed ? last : target;
    // Recorded before the empty-block return, so the next block ramps from this pan.
    last = target;
    primed = true;
    if (numSamples <= 0)
        return;
    scale (left, numSamples, from.left, target.left);
    scale (right, numSamples, from.right, target.right);
}

void OscillatorPan::scale (float* samples, int numSamples, float from, float to) noexcept
{
    if (from == to)
    {
        if (to != 1.0f)
            for (int i = 0; i < numSamples; ++i)
                samples[i] *= to;
        return;
    }
    // The ramp reaches the new gain on the block's last sample.
    const float step = (to - from) / static_cast<float> (numSamples);
    // For example, from 1 to 0.5 over 4 samples: step -0.125, gains 0.875, 0.75, 0.625, 0.5.
    for (int i = 0; i < numSamples; ++i)
        samples[i] *= from + step * static_cast<float> (i + 1);
}
