/*
 * Keeps one entry for each of the 128 controllers, as a position or a marker. The audio thread
 * reads and assigns positions without locks, while IDs that name no parameter go into unknownIds
 * under a lock, where getMapping finds them.
 */
#include "MidiMappingTable.h"

MidiMappingTable::MidiMappingTable (const ParameterIndex& parameterIndex) : parameters (parameterIndex)
{
    // Every entry starts unmapped.
    for (auto& entry : entries)
        entry.store (unmapped);
}

int MidiMappingTable::getParameterIndex (int controller) const noexcept
{
    if (! isController (controller))
        return -1;
    const int entry = entries[static_cast<size_t> (controller)].load();
    // The unknown-ID marker also reads as -1 here, so the audio thread never acts on it.
    return entry >= 0 ? entry : -1;
}

void MidiMappingTable::assign (int controller, int parameterIndex) noexcept
{
    // An out-of-range controller or position is ignored and counts no change.
    if (! isController (controller) || parameterIndex < 0 || parameterIndex >= parameters.size())
        return;
    entries[static_cast<size_t> (controller)].store (parameterIndex);
    changes.fetch_add (1);
}

juce::String MidiMappingTable::getMapping (int controller) const
{
    if (! isController (controller))
        return {};

    const int entry = entries[static_cast<size_t> (controller)].load();
    // The marker is stored only after the text, so the lock guards a complete string.
    if (entry == unknownId)
    {
        const juce::ScopedLock lock (unknownIdLock);
        return unknownIds[static_cast<size_t> (controller)];
    }
    return parameters.idAt (entry);
}

void MidiMappingTable::setMapping (int controller, const juce::String& parameterId)
{
    if (! isController (controller))
        return;

    auto& entry = entries[static_cast<size_t> (controller)];
    const int index = parameters.indexOf (parameterId);

    if (index >= 0)
        entry.store (index);
    else if (parameterId.isEmpty())
        entry.store (unmapped);
    else
    {
        // The text goes in before the marker, so a reader that sees the marker finds this ID.
        const juce::ScopedLock lock (unknownIdLock);
        unknownIds[static_cast<size_t> (controller)] = parameterId;
        entry.store (unknownId);
    }
    changes.fetch_add (1);
}
