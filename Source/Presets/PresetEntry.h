#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// One preset of the manager's list. Embedded factory presets carry their values and no file; user-folder
// presets carry a file and no values (the file is read each time the preset is loaded).
struct PresetEntry
{
    juce::String name;
    juce::String category;
    juce::String subCategory;
    bool isFactory = false;
    juce::File file;
    std::vector<std::pair<juce::String, float>> values;
};
