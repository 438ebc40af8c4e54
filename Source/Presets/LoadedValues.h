#pragma once

#include "PresetFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The values the last preset was loaded with, as they were read. A decimal parameter holds the value its
// normalised form reaches, a float step or so away from the value read ("950" holds 949.99976), so a save writes
// the value read instead, for each parameter that still holds what the load left it: the text a user wrote stays.
class LoadedValues
{
public:
    // Called once the preset's values are applied: each value that reached a parameter, the last for a parameter
    // named twice, and what the parameter holds now.
    void remember (const juce::AudioProcessorValueTreeState& apvts, const PresetFile::Values& applied);
    void forget() { loaded.clear(); }

    // The values read for the parameters that still hold what the load left them.
    PresetFile::Values untouched() const;

private:
    struct Loaded
    {
        const juce::RangedAudioParameter* parameter;
        float read;
        float held;
    };

    std::vector<Loaded> loaded;
};
