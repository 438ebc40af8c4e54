#pragma once

#include <juce_core/juce_core.h>

// Reads a number written in outside text (a preset's value, a host state's parameter value) as the framework's
// reader does: leading whitespace and a sign allowed, anything after the number ignored, 0 for no number, and
// infinity or zero where the exponent is out of range. The framework's own reader adds up an exponent's digits
// in an int without bound, which overflows on text such as "1e3333333339".
class NumberText
{
public:
    static double read (const juce::String& text);
};
