#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// Loads the bundle, applies a preset file through the plug-in's state, plays a short phrase and writes it to a
// WAV file. Prints the file's length, peak and RMS. Returns a process exit code.
int renderDemo (const juce::File& bundle, const juce::File& preset, const juce::File& output, std::ostream& out);
