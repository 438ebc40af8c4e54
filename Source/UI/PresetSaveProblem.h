#pragma once

#include "Presets/PresetFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the user is told when a save leaves no preset file on disk, in plain words: a preset the user believes
// saved would be lost on quitting.
class PresetSaveProblem
{
public:
    static constexpr const char* title = "Preset Not Saved";

    // The reason a name cannot be saved under; empty for a name that can.
    static juce::String forName (const juce::String& name);

    // The reason a write of this file failed: a folder stands in its place, its folder is missing (the user
    // folder's own could not be created) or cannot be written, or the file itself could not be.
    static juce::String forUserFile (const juce::File& file);
    static juce::String forChosenFile (const juce::File& file);

    // Shows the reason as a warning.
    static void show (const juce::String& reason, std::function<void()> onClosed = {});
};
