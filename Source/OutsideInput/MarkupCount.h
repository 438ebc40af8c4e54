#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

// The elements and attributes pugixml will make of a text, counted in one pass before it is parsed. Comments,
// instructions (the declaration among them) and CDATA are passed over with whatever they hold, as are quoted
// values and text: none of them makes an element or an attribute the reader counts, so a document may hold any
// number of them. For text that is well-formed the counts are exact; for any other they are what its tags say.
class MarkupCount
{
public:
    static MarkupCount of (std::string_view text);

    juce::int64 elementStarts = 0;
    juce::int64 attributes = 0;
};
