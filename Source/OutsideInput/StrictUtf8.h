#pragma once

#include <cstddef>
#include <string_view>

// The one check that bytes from outside (file contents, host states, names from a folder listing) are UTF-8
// before they become a juce::String or juce::File. The framework's own check lets overlong forms through, and
// its string constructor then sizes the buffer from the decoded characters but copies the longer raw bytes.
class StrictUtf8
{
public:
    // True when every sequence is complete and in its shortest form, and names a code point up to U+10FFFF
    // that is not a surrogate. Zero bytes count as characters; callers that mind them check for them.
    static bool isValid (std::string_view bytes) noexcept;
    static bool isValid (const void* data, size_t numBytes) noexcept;

private:
    // The length of the valid sequence at the start of `rest` (never empty), or 0 when it is not one.
    static size_t sequenceLength (std::string_view rest) noexcept;
};
