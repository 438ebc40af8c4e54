#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The processor's parameters by position, so that the audio thread can name a parameter by a plain int.
// Built once on the message thread after the parameter tree exists; read-only afterwards.
class ParameterIndex
{
public:
    explicit ParameterIndex (const juce::Array<juce::AudioProcessorParameter*>& parameters);

    int size() const noexcept { return static_cast<int> (parameters.size()); }

    // The position of the parameter with this ID, or -1 when no parameter has it.
    int indexOf (const juce::String& parameterId) const;

    // The ID at a position; empty for a position outside the list.
    juce::String idAt (int index) const;

    // Null for a position outside the list. Safe on the audio thread.
    juce::RangedAudioParameter* parameterAt (int index) const noexcept
    {
        return index >= 0 && index < size() ? parameters[static_cast<size_t> (index)] : nullptr;
    }

private:
    std::vector<juce::RangedAudioParameter*> parameters;
};
