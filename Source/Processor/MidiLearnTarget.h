#pragma once

#include "ParameterIndex.h"

#include <atomic>

// The parameter waiting, in MIDI-learn mode, for the next controller message. Held as one atomic parameter
// position so that the audio thread can take it without locks, allocation or a half-written string.
class MidiLearnTarget
{
public:
    explicit MidiLearnTarget (const ParameterIndex& parameterIndex) : parameters (parameterIndex) {}

    // Message thread. Returns false and leaves the target as it was when the ID names no parameter.
    bool set (const juce::String& parameterId);
    void clear() noexcept { waiting.store (none); }

    // Message thread: the waiting parameter's ID, empty when none waits.
    juce::String get() const { return parameters.idAt (waiting.load()); }
    bool isWaiting() const noexcept { return waiting.load() != none; }

    // Audio thread: the waiting parameter's position, or -1; the target is empty afterwards. A target is taken once.
    int take() noexcept { return waiting.exchange (none); }

private:
    static constexpr int none = -1;

    const ParameterIndex& parameters;
    std::atomic<int> waiting { none };
};
