#include "PresetFile.h"

#include "Processor/NumberText.h"
#include "Processor/SafeXmlReader.h"
#include "Processor/UserFile.h"

#include <algorithm>
#include <cmath>

namespace
{
bool isWholeNumberParameter (const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}

// The value a parameter holds, as its document names it.
float heldValue (const juce::RangedAudioParameter& parameter)
{
    // The value it holds: a round trip through the normalised form would write 8000 as 8000.0009765625.
    if (const auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return floatParameter->get();

    return parameter.convertFrom0to1 (parameter.getValue());
}

// The value heldValue gives once this real value has been set on the parameter (as setValueNotifyingHost of its
// normalised form sets it).
float valueOnceSet (const juce::RangedAudioParameter& parameter, float real)
{
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (real));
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

std::unique_ptr<juce::XmlElement> PresetFile::create (const juce::AudioProcessor& processor,
                                                      const juce::String& name,
                                                      const juce::String& category,
                                                      const Values& realValues)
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

        const auto given = std::find_if (realValues.begin(), realValues.end(), [ranged] (const auto& value)
                                         { return value.first == ranged->getParameterID(); });
        const auto real = given != realValues.end() ? valueOnceSet (*ranged, given->second) : heldValue (*ranged);

        if (isWholeNumberParameter (*ranged))
            root->setAttribute (ranged->getParameterID(), (int) std::lround (real));
        else
            root->setAttribute (ranged->getParameterID(), (double) real);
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
    const auto bytes = bytesOf (document);
    return UserFile::writeWhole (file, bytes.getData(), bytes.getSize());
}

juce::String PresetFile::fileNameFor (const juce::String& presetName)
{
    return presetName.replaceCharacter (' ', '_') + extension;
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
