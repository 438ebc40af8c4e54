#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it when the test ends.
#include <juce_core/juce_core.h>

struct TempDir
{
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("ostrel-bank-tests-" + juce::String::toHexString (juce::Random().nextInt64()));
};
