/*
 * Routes a voice's modulation through twelve shared slots. setSlot stores a slot's source,
 * destination, depth and enabled flag. process zeroes every destination, then adds source times
 * depth for each enabled slot whose indices are in range, so slots naming the same destination
 * sum.
 */
#include "ModMatrix.h"

void ModMatrix::setSlot (int index, ModSource source, ModDest dest, float depth, bool enabled) noexcept
{
    // The unsigned cast turns a negative index into a huge one, so one compare rejects both ends.
    if (static_cast<unsigned int> (index) >= static_cast<unsigned int> (numSlots))
        return;

    slots[static_cast<size_t> (index)] = { static_cast<int32_t> (source), static_cast<int32_t> (dest), depth, enabled };
}

void ModMatrix::process (ModValues& values) const noexcept
{
    values.dests.fill (0.0f);

    for (const auto& slot : slots)
    {
        // A slot naming a source or destination outside the lists contributes nothing.
        const bool inRange = static_cast<unsigned int> (slot.source) < static_cast<unsigned int> (ModValues::numSources)
                             && static_cast<unsigned int> (slot.dest) < static_cast<unsigned int> (ModValues::numDests);

        if (slot.enabled && inRange)
            values.dests[static_cast<size_t> (slot.dest)] += values.sources[static_cast<size_t> (slot.source)] * slot.depth;
    }
}
