/*
 * Works out, block by block, how a voice's two oscillators combine, and the FM index and
 * oscillator 2 weight to ramp between. next() keeps the last block's mode, index and weight so
 * each block starts where the one before ended.
 */
#include "OscillatorCoupling.h"

#include "VoiceManager.h"

namespace
{
constexpr int fm = static_cast<int> (OscMixMode::FM);
constexpr int ring = static_cast<int> (OscMixMode::Ring);
} // namespace

float OscillatorCoupling::osc2Weight (int mode, int route, float mix) noexcept
{
    if (mode == fm)
        return 0.0f; // what is heard is oscillator 1
    switch (static_cast<FilterRoute> (route))
    {
        case FilterRoute::Osc1: return mix > 0.001f ? 1.0f : 0.0f;
        case FilterRoute::Osc2: return 1.0f;
        case FilterRoute::Osc1And2:
        default:                return mix;
    }
}

OscillatorCoupling::Block OscillatorCoupling::next (int mode, int route, float mix) noexcept
{
    Block block;
    const float index = mode == fm ? mix * maxFmIndex : 0.0f;
    const float weight = osc2Weight (mode, route, mix);
    // Ring multiplies instead of mixing: from or to it the mode switches at once, as between Blend and Ring.
    const bool fromRing = primed && lastMode == ring && mode != ring;
    // Leaving FM for any mode but Ring keeps phase modulation on for one block, so the index ramps
    // from its last value down to 0.
    const bool fading = primed && lastMode == fm && mode != ring;

    block.synced = mode == static_cast<int> (OscMixMode::Sync);
    block.modulated = mode == fm || fading;
    block.ramped = block.modulated;
    block.indexTo = index;
    block.osc2To = weight;
    // Before priming, or just after leaving Ring, both ramps start at this block's values and stay
    // flat.
    block.indexFrom = primed && ! fromRing ? lastIndex : index;
    block.osc2From = primed && ! fromRing ? lastOsc2 : weight;

    lastMode = mode;
    lastIndex = index;
    lastOsc2 = weight;
    primed = true;
    return block;
}
