#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The one way XML from outside the plug-in (preset files, imported folders, host states) reaches the
// framework's parser. That parser never returns on some shapes and recurses once per nesting level, so text it
// cannot finish is refused before it sees it; every refusal is a null result, never a partial document.
class SafeXmlReader
{
public:
    // The document element of UTF-8 text (a leading byte-order mark allowed), or null when the text is empty,
    // holds a zero byte or invalid UTF-8, carries a DOCTYPE or ENTITY declaration, has a processing instruction
    // after the first element's start, has more than maxElementStarts places where an element could start, has
    // markup that never ends (the parser takes a truncated tag without a complaint), or has a '&' outside
    // comments, CDATA and instructions that does not start a reference closed by ';'.
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes, int maxElementStarts);

private:
    // Counts every '<' that the parser could take as the start of an element, whatever context it stands in
    // (comment, CDATA, attribute value): no reading of the text's structure can then disagree with the
    // parser's, and the count bounds how deep it can recurse. -1 when a processing instruction follows the
    // first of them: the parser loops forever on one inside element content that is followed by text.
    static int countElementStarts (const char* text, size_t numBytes);

    // False when a tag, comment, CDATA section or processing instruction is still open at the end of the text,
    // or when a reference is: in a comment, CDATA or an instruction a '&' is only a character.
    static bool allMarkupAndReferencesEnd (const char* text, size_t numBytes);
};
