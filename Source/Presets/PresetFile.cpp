#include "PresetFile.h"

#include <cmath>
#include <cstring>

namespace
{
bool isWholeNumberParameter (const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}

// Advances past the next occurrence of the terminator; false when there is none.
bool skipPast (juce::String::CharPointerType& text, const char* terminator)
{
    const auto found = text.indexOf (juce::CharPointer_ASCII (terminator));

    if (found < 0)
        return false;

    text += found + (int) std::strlen (terminator);
    return true;
}

// Advances past the '>' that ends a tag, stepping over quoted attribute values; false at the end of text.
bool skipTag (juce::String::CharPointerType& text)
{
    juce::juce_wchar quote = 0;

    for (;;)
    {
        const auto c = text.getAndAdvance();

        if (c == 0)
            return false;

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            return true;
        }
    }
}
} // namespace

// Counts start tags outside comments, CDATA and processing instructions; -1 for markup that never ends.
// The framework's parser descends recursively into nested elements, so nesting is refused before parsing.
int PresetFile::countElements (juce::String::CharPointerType text)
{
    int count = 0;

    while (! text.isEmpty())
    {
        if (*text != '<')
        {
            ++text;
            continue;
        }

        bool closed = true;

        if (text.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)
            closed = skipPast (text, "-->");
        else if (text.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
            closed = skipPast (text, "]]>");
        else if (text.compareUpTo (juce::CharPointer_ASCII ("<?"), 2) == 0)
            closed = skipPast (text, "?>");
        else if (text[1] == '/' || text[1] == '!')
            closed = skipTag (text);
        else
        {
            ++count;
            closed = skipTag (text);
        }

        if (! closed)
            return -1;
    }

    return count;
}

std::unique_ptr<juce::XmlElement> PresetFile::parse (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > maxDocumentBytes)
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

    // The decoder may look one byte past a truncated sequence: give it a terminator to find.
    juce::MemoryBlock terminated (bytes, numBytes);
    terminated.append ("", 1);
    const auto* utf8 = static_cast<const char*> (terminated.getData());

    if (! juce::CharPointer_UTF8::isValidString (utf8, (int) numBytes))
        return {};

    const auto text = juce::String::fromUTF8 (utf8, (int) numBytes);

    // A DTD lets a document pull in other local files and expand entities without bound.
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return {};

    if (countElements (text.getCharPointer()) != 1)
        return {};

    auto root = juce::XmlDocument::parse (text);

    if (root == nullptr || ! root->hasTagName ("Parameters") || root->getNumAttributes() > maxAttributes)
        return {};

    return root;
}

std::unique_ptr<juce::XmlElement> PresetFile::read (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > (juce::int64) maxDocumentBytes)
        return {};

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    // The size may change after the check above, so the read itself is bounded too.
    juce::MemoryBlock block;
    stream.readIntoMemoryBlock (block, (ssize_t) maxDocumentBytes + 1);

    return parse (block.getData(), block.getSize());
}

PresetFile::Values PresetFile::readValues (const juce::XmlElement& root, bool includeReserved)
{
    Values values;
    const auto numAttributes = root.getNumAttributes();
    values.reserve ((size_t) numAttributes);

    for (int i = 0; i < numAttributes; ++i)
    {
        const auto name = root.getAttributeName (i);

        if (! includeReserved && name.startsWithChar ('_'))
            continue;

        const auto value = (float) root.getAttributeValue (i).getDoubleValue();

        if (std::isfinite (value))
            values.emplace_back (name, value);
    }

    return values;
}

std::unique_ptr<juce::XmlElement> PresetFile::create (const juce::AudioProcessor& processor,
                                                      const juce::String& name,
                                                      const juce::String& category)
{
    auto root = std::make_unique<juce::XmlElement> ("Parameters");
    root->setAttribute ("_name", name);
    root->setAttribute ("_category", category);
    root->setAttribute ("_sub", "USER");

    for (const auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto real = ranged->convertFrom0to1 (ranged->getValue());

        if (isWholeNumberParameter (*ranged))
            root->setAttribute (ranged->getParameterID(), (int) std::lround (real));
        else if (const auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (ranged))
            // The value it holds: a round trip through the normalised form would write 8000 as 8000.0009765625.
            root->setAttribute (ranged->getParameterID(), (double) floatParameter->get());
        else
            root->setAttribute (ranged->getParameterID(), (double) real);
    }

    return root;
}

bool PresetFile::write (const juce::XmlElement& document, const juce::File& file)
{
    return document.writeTo (file, {});
}

juce::String PresetFile::fileNameFor (const juce::String& presetName)
{
    return presetName.replaceCharacter (' ', '_') + extension;
}

juce::String PresetFile::displayNameFor (const juce::File& file)
{
    return file.getFileNameWithoutExtension().replaceCharacter ('_', ' ');
}

bool PresetFile::isSafeFileNamePart (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed == "." || trimmed == "..")
        return false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '/' || c == '\\' || c < 0x20 || (c >= 0x7f && c < 0xa0))
            return false;
    }

    return true;
}
