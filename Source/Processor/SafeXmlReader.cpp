#include "SafeXmlReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
bool startsWith (const char* text, size_t numBytes, size_t at, const char* prefix)
{
    const auto length = std::strlen (prefix);
    return at + length <= numBytes && std::memcmp (text + at, prefix, length) == 0;
}

// The position just past the next terminator at or after `from`, or numBytes + 1 when there is none.
size_t skipPast (const char* text, size_t numBytes, size_t from, const char* terminator)
{
    const auto* end = text + numBytes;
    const auto* found = std::search (text + from, end, terminator, terminator + std::strlen (terminator));
    return found == end ? numBytes + 1 : (size_t) (found - text) + std::strlen (terminator);
}

bool isDecimalDigit (char c) { return c >= '0' && c <= '9'; }
bool isHexDigit (char c) { return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c) >= 0; }

// Letters and digits of any script (every byte of a multi-byte character), '_', ':', '-' and '.'.
bool isNameByte (char c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || (unsigned char) c >= 0x80 || c == '_' || c == ':'
        || c == '-' || c == '.';
}

// True when the '&' at `at` starts a name, "#" and decimal digits, or "#x" and hex digits, closed by ';'. The
// parser reads past the end of the text on a character reference the text ends in, and one that is not closed
// where its name or digits end swallows what follows: up to the next ';', quotes and tags included, or the
// character after its digits, even a closing quote.
bool isClosedReference (const char* text, size_t numBytes, size_t at)
{
    auto i = at + 1;
    auto isPart = isNameByte;

    if (i < numBytes && text[i] == '#')
    {
        isPart = isDecimalDigit;

        if (++i < numBytes && (text[i] == 'x' || text[i] == 'X'))
        {
            isPart = isHexDigit;
            ++i;
        }
    }

    const auto first = i;

    while (i < numBytes && isPart (text[i]))
        ++i;

    return i > first && i < numBytes && text[i] == ';';
}

// The position just past the '>' that ends the tag starting at `from`, stepping over quoted values, or
// numBytes + 1 when there is none or a reference in it is not closed. References count outside quotes too:
// the parser reads the rest of a tag it cannot make sense of as text.
size_t skipTag (const char* text, size_t numBytes, size_t from)
{
    char quote = 0;

    for (auto i = from; i < numBytes; ++i)
    {
        const char c = text[i];

        if (c == '&' && ! isClosedReference (text, numBytes, i))
            return numBytes + 1;

        if (quote != 0)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return i + 1;
    }

    return numBytes + 1;
}
} // namespace

int SafeXmlReader::countElementStarts (const char* text, size_t numBytes)
{
    int starts = 0;

    for (size_t i = 0; i < numBytes; ++i)
    {
        if (text[i] != '<')
            continue;

        // A '<' at the very end is followed by the terminator the parser reads: no element starts there.
        const char next = i + 1 < numBytes ? text[i + 1] : '\0';

        if (next == '?' && starts > 0)
            return -1;

        if (next != '/' && next != '!' && next != '?' && next != '\0')
            ++starts;
    }

    return starts;
}

bool SafeXmlReader::allMarkupAndReferencesEnd (const char* text, size_t numBytes)
{
    size_t i = 0;

    while (i < numBytes)
    {
        if (text[i] == '&')
            i = isClosedReference (text, numBytes, i) ? i + 1 : numBytes + 1;
        else if (text[i] != '<')
            ++i;
        else if (startsWith (text, numBytes, i, "<!--"))
            i = skipPast (text, numBytes, i + 4, "-->");
        else if (startsWith (text, numBytes, i, "<![CDATA["))
            i = skipPast (text, numBytes, i + 9, "]]>");
        else if (startsWith (text, numBytes, i, "<?"))
            i = skipPast (text, numBytes, i + 2, "?>");
        else
            i = skipTag (text, numBytes, i + 1);
    }

    return i == numBytes;
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const void* data, size_t numBytes, int maxElementStarts)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max() - 1)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    // Text editors like to start UTF-8 files with a byte-order mark, which the parser does not expect.
    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        numBytes -= 3;
    }

    if (numBytes == 0 || std::memchr (bytes, 0, numBytes) != nullptr)
        return {};

    // The decoder may look past a truncated sequence: give it a terminator to find.
    juce::MemoryBlock terminated (bytes, numBytes);
    terminated.append ("\0\0\0\0", 4);
    const auto* utf8 = static_cast<const char*> (terminated.getData());

    if (! juce::CharPointer_UTF8::isValidString (utf8, (int) numBytes))
        return {};

    const auto starts = countElementStarts (utf8, numBytes);

    if (starts < 1 || starts > maxElementStarts || ! allMarkupAndReferencesEnd (utf8, numBytes))
        return {};

    const auto text = juce::String::fromUTF8 (utf8, (int) numBytes);

    // A DTD lets a document pull in other local files and expand entities without bound.
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return {};

    return juce::XmlDocument::parse (text);
}
