#pragma once

#include "ParameterIndex.h"

#include <array>
#include <atomic>

// Which parameter each of the 128 MIDI controllers sets. Every entry is one atomic int (a parameter position,
// or a marker), so the audio thread reads and assigns entries without locks or allocation and no reader ever
// sees a torn value. A restored ID that names no parameter must still be saved again; its text is kept on the
// non-audio side, which the audio thread never touches.
class MidiMappingTable
{
public:
    static constexpr int numControllers = 128;

    explicit MidiMappingTable (const ParameterIndex& parameters);

    // Audio thread. The mapped parameter's position, or -1 when the controller is unmapped, out of range or mapped
    // to an ID that names no parameter.
    int getParameterIndex (int controller) const noexcept;
    void assign (int controller, int parameterIndex) noexcept;

    // Message thread (or any thread but the audio thread): the mapping as an ID, empty when unmapped.
    juce::String getMapping (int controller) const;
    // Stores any ID, also one that names no parameter; an empty ID unmaps the controller.
    void setMapping (int controller, const juce::String& parameterId);

    // Counts every change, so that a display can poll for them instead of waiting for a posted repaint.
    juce::uint32 getChangeCount() const noexcept { return changes.load(); }

private:
    static constexpr int unmapped = -1;
    static constexpr int unknownId = -2; // the ID is in unknownIds

    static bool isController (int controller) noexcept { return controller >= 0 && controller < numControllers; }

    const ParameterIndex& parameters;
    std::array<std::atomic<int>, numControllers> entries;
    std::atomic<juce::uint32> changes { 0 };

    juce::CriticalSection unknownIdLock; // never taken on the audio thread
    std::array<juce::String, numControllers> unknownIds;
};
