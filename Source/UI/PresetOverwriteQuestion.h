#pragma once

#include "EditorDialogs.h"

// The question asked before anything replaces a preset file that holds another sound: a save, a disk save and
// "+ New Preset" over the user's own "Init". Return keeps the file.
class PresetOverwriteQuestion
{
public:
    // Names the file and, when it is a readable preset, the preset it holds.
    static EditorDialogs::Question forFile (const juce::File& file);
};
