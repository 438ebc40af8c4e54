#pragma once

#include <juce_core/juce_core.h>

// The names of every file in the folder, hidden ones too (temporary files are hidden), sorted.
inline juce::StringArray allFileNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& child : folder.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (child.getFileName());
    names.sort (false);
    return names;
}
