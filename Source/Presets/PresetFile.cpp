#include "PresetFile.h"

#include "OutsideInput/NumberText.h"
#include "OutsideInput/SafeXmlReader.h"
#include "OutsideInput/UserFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
bool isWholeNumberParameter (const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}

// The value heldValue gives once this real value has been set on the parameter (as setValueNotifyingHost of its
// normalised form sets it).
float valueOnceSet (const juce::RangedAudioParameter& parameter, float real)
{
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (real));
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// A value with this many significant digits or fewer is one a person wrote (or a default): it keeps that text
// even where the load reaches only the float beside it ("8000.0" loads as 8000.001).
constexpr int maxRoundDigits = 6;
// A host may leave a parameter on a value no load of its own digits leaves it on; a float this many steps away may
// load to it.
constexpr int maxNeighbourSteps = 16;

// Text that, loaded again, leaves the parameter holding exactly `plays`: the value read (its shortest text) when it
// does, else the fewest digits of `plays` that do, else (for a value that is not round) the text of a float beside
// it that does. Failing that, the shortest text of `plays`, which loads to the nearest value a load reaches.
juce::String decimalText (const juce::RangedAudioParameter& parameter, float plays, const float* read)
{
    const auto loadsAsPlays = [&parameter, plays] (const juce::String& text) {
        return sameBits (valueOnceSet (parameter, (float) NumberText::read (text)), plays);
    };

    if (read != nullptr)
        if (const auto text = NumberText::shortest (*read); loadsAsPlays (text))
            return text;

    for (int digits = 1; digits <= NumberText::maxSignificantDigits; ++digits)
        if (const auto text = NumberText::withDigits (plays, digits); loadsAsPlays (text))
            return text;

    const auto own = NumberText::shortest (plays);
    if (NumberText::fewestDigits (plays) <= maxRoundDigits)
        return own;

    auto above = plays;
    auto below = plays;
    for (int step = 0; step < maxNeighbourSteps; ++step)
    {
        above = std::nextafter (above, std::numeric_limits<float>::infinity());
        below = std::nextafter (below, -std::numeric_limits<float>::infinity());
        for (const auto nearby : { above, below })
            if (const auto text = NumberText::shortest (nearby); loadsAsPlays (text))
                return text;
    }

    return own;
}

const float* valueNamed (const PresetFile::Values& values, const juce::String& id)
{
    const auto found = std::find_if (values.begin(), values.end(),
                                     [&id] (const auto& value) { return value.first == id; });
    return found != values.end() ? &found->second : nullptr;
}

bool hasChildElements (const juce::XmlElement& element)
{
    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            return true;

    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> PresetFile::parse (const void* data, size_t numBytes)
{
    if (numBytes > maxDocumentBytes)
        return {};

    auto root = SafeXmlReader::parse (data, numBytes, maxElementStarts);

    // Any tag name is read the same way; a root with child elements is a saved plug-in state, not a preset.
    if (root == nullptr || hasChildElements (*root) || root->getNumAttributes() > maxAttributes)
        return {};

    return root;
}

std::unique_ptr<juce::XmlElement> PresetFile::read (const juce::File& file)
{
    ReadProblem::Kind problem;
    return read (file, problem);
}

std::unique_ptr<juce::XmlElement> PresetFile::read (const juce::File& file, ReadProblem::Kind& problem)
{
    juce::MemoryBlock block;
    return read (file, problem, block);
}

std::unique_ptr<juce::XmlElement> PresetFile::read (const juce::File& file, ReadProblem::Kind& problem,
                                                    juce::MemoryBlock& block)
{
    if (! UserFile::readWhole (file, maxDocumentBytes, block))
    {
        problem = ReadProblem::ofFailedRead (file, maxDocumentBytes);
        return {};
    }

    auto root = parse (block.getData(), block.getSize());
    problem = root != nullptr ? ReadProblem::Kind::none : ReadProblem::Kind::notUsable;
    return root;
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

        const auto value = (float) NumberText::read (root.getAttributeValue (i));

        if (std::isfinite (value))
            values.emplace_back (name, value);
    }

    return values;
}

std::unique_ptr<juce::XmlElement> PresetFile::create (const juce::AudioProcessor& processor,
                                                      const juce::String& name,
                                                      const juce::String& category)
{
    return create (processor, name, category, {});
}

float PresetFile::heldValue (const juce::RangedAudioParameter& parameter)
{
    // The value it holds: a round trip through the normalised form would write 8000 as 8000.0009765625.
    if (const auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return floatParameter->get();

    return parameter.convertFrom0to1 (parameter.getValue());
}

std::unique_ptr<juce::XmlElement> PresetFile::create (const juce::AudioProcessor& processor,
                                                      const juce::String& name,
                                                      const juce::String& category,
                                                      const Values& realValues,
                                                      const Values& asRead)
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

        const auto id = ranged->getParameterID();
        const auto* given = valueNamed (realValues, id);
        const auto plays = given != nullptr ? valueOnceSet (*ranged, *given) : heldValue (*ranged);

        // A whole number is written as the number the parameter snapped to, whatever was read.
        if (isWholeNumberParameter (*ranged))
            root->setAttribute (id, juce::roundToInt (plays));
        else
            root->setAttribute (id, decimalText (*ranged, plays, valueNamed (asRead, id)));
    }

    return root;
}

juce::MemoryBlock PresetFile::bytesOf (const juce::XmlElement& document)
{
    juce::MemoryOutputStream bytes;
    document.writeTo (bytes, {});
    return bytes.getMemoryBlock();
}

bool PresetFile::write (const juce::XmlElement& document, const juce::File& file)
{
    // A name read from a file can fill what the readers take once the writer's references lengthen it: a file
    // they would refuse is not written.
    const auto bytes = bytesOf (document);
    return bytes.getSize() <= maxDocumentBytes && UserFile::writeWhole (file, bytes.getData(), bytes.getSize());
}

juce::String PresetFile::fileNameFor (const juce::String& presetName)
{
    return presetName.replaceCharacter (' ', '_') + extension;
}

juce::File PresetFile::withExtension (const juce::File& chosen)
{
    if (chosen == juce::File() || chosen.getFileName().matchesWildcard (wildcard, true))
        return chosen;

    return UserFile::childOf (chosen.getParentDirectory(), chosen.getFileName() + extension);
}

juce::String PresetFile::displayNameFor (const juce::File& file)
{
    return file.getFileNameWithoutExtension().replaceCharacter ('_', ' ');
}

PresetFile::NameCheck PresetFile::checkFileNamePart (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return NameCheck::blank;

    if (trimmed == "." || trimmed == "..")
        return NameCheck::dotsOnly;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '/' || c == '\\' || c < 0x20 || (c >= 0x7f && c < 0xa0))
            return NameCheck::forbiddenCharacter;
    }

    return NameCheck::ok;
}

PresetFile::NameCheck PresetFile::checkPresetName (const juce::String& presetName)
{
    const auto check = checkFileNamePart (presetName);

    if (check == NameCheck::ok && presetName.getNumBytesAsUTF8() > (size_t) maxPresetNameBytes)
        return NameCheck::tooLong;

    return check;
}
