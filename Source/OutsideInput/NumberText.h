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

    // The shortest text `read` takes back to exactly this float (narrowed from the double it reads): plain digits
    // with a point, a whole number with one decimal place ("8000.0", "0.003"), an exponent only far from 1.
    static juce::String shortest (float value);

    // How many significant digits that text has (withDigits of this many gives it).
    static int fewestDigits (float value);

    // The value rounded to this many significant digits (1 to 9) in the same form; a value of 10 or more keeps
    // at least its whole digits.
    static juce::String withDigits (float value, int significantDigits);

    static constexpr int maxSignificantDigits = 9; // every float reads back from this many
};
