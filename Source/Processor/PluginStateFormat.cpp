#include "PluginStateFormat.h"

#include "../OutsideInput/NumberText.h"
#include "../OutsideInput/SafeXmlReader.h"

#include <cmath>
#include <set>
#include <vector>

namespace plugin_state
{
namespace
{
const juce::Identifier mappingsTag { "MidiMappings" };
const char* const paramTag = "PARAM";
const char* const idAttribute = "id";
const char* const valueAttribute = "value";
constexpr int headerBytes = 8;         // magic number and text length of the framework's binary XML
constexpr juce::uint32 binaryXmlMagic = 0x21324356; // what copyXmlToBinary writes first

// The most text the writer can write for a state a restore kept: the declaration, the root, an entry for every
// element allowed and a mapping for every controller, each ID written as its longest references ("&quot;" for each
// byte) and each value in more characters than the framework writes any double in.
template <size_t size>
constexpr int textBytes (const char (&)[size]) { return static_cast<int> (size - 1); }
constexpr int longestReferenceBytes = 6;
constexpr int longestNumberBytes = 32;
constexpr int longestIdBytes = longestReferenceBytes * longestParameterIdBytes;
constexpr int largestEntryBytes = textBytes ("<PARAM id=\"\" value=\"\"/>") + longestIdBytes + longestNumberBytes;
constexpr int largestMappingBytes = textBytes (" cc127=\"\"") + longestIdBytes;
constexpr int largestWrittenBytes = textBytes ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters></Parameters>")
                                  + maxElementStarts * largestEntryBytes + numControllers * largestMappingBytes;
static_assert (largestWrittenBytes <= maxTextBytes, "a restore must take every state the writer writes");

juce::String controllerAttribute (int controller) { return "cc" + juce::String (controller); }
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return nullptr;

    const auto declaredLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    const int textLength = juce::jmin (sizeInBytes - headerBytes, declaredLength);
    if (textLength <= 0 || textLength > maxTextBytes)
        return nullptr;

    return SafeXmlReader::parse (bytes + headerBytes, static_cast<size_t> (textLength), maxElementStarts);
}

void keepParameterEntries (juce::XmlElement& root, const std::function<bool (const juce::String&)>& isParameterId)
{
    std::vector<std::unique_ptr<juce::XmlElement>> entries;
    std::set<juce::String> ids;
    for (const auto* child : root.getChildWithTagNameIterator (paramTag))
    {
        const auto id = child->getStringAttribute (idAttribute);
        if (! isParameterId (id) || ! ids.insert (id).second)
            continue;

        auto entry = std::make_unique<juce::XmlElement> (paramTag);
        entry->setAttribute (idAttribute, id);
        // The value goes on as the number it names, so no later reading meets the outside text. What is not finite
        // goes on as "nan", which the framework reads back as such (it cannot write such a number itself).
        if (child->hasAttribute (valueAttribute))
        {
            const auto value = NumberText::read (child->getStringAttribute (valueAttribute));
            if (std::isfinite (value))
                entry->setAttribute (valueAttribute, value);
            else
                entry->setAttribute (valueAttribute, "nan");
        }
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
                if (const auto id = last->getStringAttribute (controllerAttribute (cc));
                    id.getNumBytesAsUTF8() <= static_cast<size_t> (longestParameterIdBytes))
                    mappings[static_cast<size_t> (cc)] = id;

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
