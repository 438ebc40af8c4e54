#include "PluginStateFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace plugin_state
{
namespace
{
const juce::Identifier mappingsTag { "MidiMappings" };
const char* const paramTag = "PARAM";
const char* const idAttribute = "id";
const char* const valueAttribute = "value";
constexpr int headerBytes = 8;        // magic number and text length of the framework's binary XML
constexpr int maxNestingDepth = 16;   // our own states nest 2 deep; the XML reader recurses per level

juce::String controllerAttribute (int controller) { return "cc" + juce::String (controller); }

bool startsWith (const char* text, size_t length, size_t at, const char* prefix)
{
    const auto prefixLength = std::strlen (prefix);
    return at + prefixLength <= length && std::memcmp (text + at, prefix, prefixLength) == 0;
}

bool contains (const char* text, size_t length, const char* needle)
{
    const auto* end = text + length;
    return std::search (text, end, needle, needle + std::strlen (needle)) != end;
}

size_t skipPast (const char* text, size_t length, size_t from, const char* terminator)
{
    while (from < length && ! startsWith (text, length, from, terminator))
        ++from;
    return std::min (length, from + std::strlen (terminator));
}

// True when a processing instruction ("<?...?>") stands anywhere but first: the framework's XML reader loops
// forever on one inside element content followed by text. States only ever start with the XML declaration.
bool hasLateProcessingInstruction (const char* text, size_t length)
{
    size_t start = 0;
    if (startsWith (text, length, 0, "\xef\xbb\xbf"))
        start = 3;
    while (start < length && juce::CharacterFunctions::isWhitespace (text[start]))
        ++start;
    if (startsWith (text, length, start, "<?"))
        start += 2;
    return contains (text + start, length - start, "<?");
}

// The deepest element nesting of the text, read the way the XML reader reads it (comments, CDATA and
// processing instructions skipped, quoted attribute values honoured). The reader recurses once per level.
int nestingDepth (const char* text, size_t length)
{
    int depth = 0, deepest = 0;
    size_t i = 0;
    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (startsWith (text, length, i, "<!--"))
            i = skipPast (text, length, i + 4, "-->");
        else if (startsWith (text, length, i, "<![CDATA["))
            i = skipPast (text, length, i + 9, "]]>");
        else if (startsWith (text, length, i, "<?"))
            i = skipPast (text, length, i + 2, "?>");
        else if (startsWith (text, length, i, "</") || startsWith (text, length, i, "<!"))
        {
            if (text[i + 1] == '/')
                depth = std::max (0, depth - 1);
            i = skipPast (text, length, i + 2, ">");
        }
        else
        {
            // An opening tag: find its end outside quotes; "/>" closes it at once.
            char quote = 0, previous = 0;
            size_t j = i + 1;
            for (; j < length; ++j)
            {
                const char c = text[j];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
                previous = c;
            }
            if (previous != '/')
                deepest = std::max (deepest, ++depth);
            i = j + 1;
        }
    }
    return deepest;
}
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes)
        return nullptr;

    // A private, zero-padded copy: the text readers below may look a few bytes past a truncated character.
    juce::MemoryBlock copy (data, static_cast<size_t> (sizeInBytes));
    copy.append ("\0\0\0\0\0\0\0\0", 8);

    const auto* bytes = static_cast<const char*> (copy.getData());
    const auto declaredLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    const int textLength = juce::jmin (sizeInBytes - headerBytes, declaredLength);
    if (textLength <= 0)
        return nullptr;

    const char* text = bytes + headerBytes;
    if (std::memchr (text, 0, static_cast<size_t> (textLength)) != nullptr // the text ends where a zero is read
        || ! juce::CharPointer_UTF8::isValidString (text, textLength)
        || nestingDepth (text, static_cast<size_t> (textLength)) > maxNestingDepth
        || contains (text, static_cast<size_t> (textLength), "<!DOCTYPE")
        || hasLateProcessingInstruction (text, static_cast<size_t> (textLength)))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (copy.getData(), sizeInBytes);
}

void keepParameterEntries (juce::XmlElement& root)
{
    std::vector<std::unique_ptr<juce::XmlElement>> entries;
    for (const auto* child : root.getChildWithTagNameIterator (paramTag))
    {
        auto entry = std::make_unique<juce::XmlElement> (paramTag);
        entry->setAttribute (idAttribute, child->getStringAttribute (idAttribute));
        if (child->hasAttribute (valueAttribute))
            entry->setAttribute (valueAttribute, child->getStringAttribute (valueAttribute));
        entries.push_back (std::move (entry));
    }

    root.deleteAllChildElements();
    root.removeAllAttributes();
    for (auto& entry : entries)
        root.addChildElement (entry.release());
}

Mappings takeMappings (juce::XmlElement& root)
{
    Mappings mappings;
    const juce::XmlElement* last = nullptr;
    for (auto* child : root.getChildWithTagNameIterator (mappingsTag.toString()))
        last = child;

    if (last != nullptr)
        for (int cc = 0; cc < numControllers; ++cc)
            if (last->hasAttribute (controllerAttribute (cc)))
                mappings[static_cast<size_t> (cc)] = last->getStringAttribute (controllerAttribute (cc));

    root.deleteAllChildElementsWithTagName (mappingsTag.toString());
    return mappings;
}

void putMappings (juce::XmlElement& root, const std::function<juce::String (int)>& mappingOf)
{
    root.deleteAllChildElementsWithTagName (mappingsTag.toString());
    auto* element = root.createNewChildElement (mappingsTag.toString());
    for (int cc = 0; cc < numControllers; ++cc)
    {
        const auto id = mappingOf (cc);
        if (id.isNotEmpty())
            element->setAttribute (controllerAttribute (cc), id);
    }
}

void replaceNonFiniteValues (juce::ValueTree& state,
                             const std::function<std::optional<float> (const juce::String&)>& currentValueOf)
{
    static const juce::Identifier idProperty { "id" }, valueProperty { "value" };

    // The parameter tree reads every child that carries an ID, whatever its type, and converts its value to float.
    for (auto child : state)
    {
        if (! child.hasProperty (valueProperty) || std::isfinite (static_cast<float> (child[valueProperty])))
            continue;
        if (const auto current = currentValueOf (child[idProperty].toString()))
            child.setProperty (valueProperty, *current, nullptr);
        else
            child.removeProperty (valueProperty, nullptr);
    }
}
std::optional<float> exactNormalisedValue (const juce::RangedAudioParameter& parameter, float realValue)
{
    constexpr int searchSteps = 32;
    const auto reported = [&parameter] (float normalised)
    {
        return parameter.convertFrom0to1 (parameter.convertTo0to1 (parameter.convertFrom0to1 (normalised)));
    };

    const float start = parameter.convertTo0to1 (realValue);
    float below = start, above = start;
    for (int step = 0; step <= searchSteps; ++step)
    {
        if (reported (above) == realValue)
            return above;
        if (reported (below) == realValue)
            return below;
        above = std::nextafter (above, 2.0f);
        below = std::nextafter (below, -1.0f);
    }
    return std::nullopt;
}
} // namespace plugin_state
