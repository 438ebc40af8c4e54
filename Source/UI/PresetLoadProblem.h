#pragma once

#include "Presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the user is told when a chosen preset cannot be loaded: the sound that plays stays, and the warning says
// which preset failed and why, so that the strip's name is never the only hint.
class PresetLoadProblem
{
public:
    static constexpr const char* title = "Preset Not Loaded";

    // The sentence naming the preset, its file and what is wrong with it.
    static juce::String describe (const PresetManager::LoadFailure& failure);

    // Shows the warning; nothing for a failure without a reason (an index outside the list, an empty list).
    static void showIfAny (const PresetManager::LoadFailure& failure);
};
