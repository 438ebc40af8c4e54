#pragma once

#include <juce_graphics/juce_graphics.h>

#include <ostream>

// The X server's screen, read back the way a screenshot tool reads it (the root window with every window on it).
juce::Image grabScreenArea (juce::Rectangle<int> area);

// Writes that area as a PNG; exit code 0 when the file was written and the area is not one flat colour.
int writeScreenshot (const juce::File& file, juce::Rectangle<int> area, std::ostream& out);

bool writePng (const juce::Image& image, const juce::File& file);

// A hosted plug-in and this console host install no X error handler of their own (the framework does so only in
// an application), so Xlib's default would end the process on a harmless error; a DAW has its own handler.
void ignoreXErrors();
