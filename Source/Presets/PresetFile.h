#pragma once

#include "OutsideInput/ReadProblem.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The ".rqpreset" document: one root element (written as "Parameters", read under any name) whose attributes
// hold the display name, the category, the sub-category and the real value of every parameter. Preset files
// come from outside the plug-in, so the readers refuse anything a preset never is instead of reading what they can.
class PresetFile
{
public:
    using Values = std::vector<std::pair<juce::String, float>>;

    static constexpr const char* extension = ".rqpreset";
    static constexpr const char* wildcard = "*.rqpreset";
    static constexpr size_t maxDocumentBytes = 1 << 20;
    static constexpr int maxAttributes = 4096;
    // A preset is one element; the reader refuses a document with more than this many.
    static constexpr int maxElementStarts = 64;

    // The root element, or null when the bytes are not one well-formed preset document: larger than
    // maxDocumentBytes, refused by SafeXmlReader, or a root with child elements or too many attributes.
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes);

    // Reads at most maxDocumentBytes of the file and parses them; null when the file is missing, is
    // not a regular file (a pipe would block the read) or is unusable.
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);
    // The same, telling why in `problem` when it returns null (none when it does not); a file that is read but
    // does not parse is notUsable.
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file, ReadProblem::Kind& problem);
    // The same, keeping the bytes that were read (emptied when the read fails).
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file, ReadProblem::Kind& problem,
                                                   juce::MemoryBlock& bytes);

    // The (attribute, value) pairs in document order. Values that are not finite are left out, as if absent.
    static Values readValues (const juce::XmlElement& root, bool includeReserved);

    // A document holding every ranged parameter of the processor, in the processor's order.
    static std::unique_ptr<juce::XmlElement> create (const juce::AudioProcessor& processor,
                                                     const juce::String& name,
                                                     const juce::String& category);

    // The same document for the processor's parameters once they are given these real values (in the form
    // Values holds, through the parameters' own conversion); parameters not named keep their values. Every value
    // is written so that loading the document leaves each parameter holding exactly what it holds now: a whole
    // number as the number it snapped to, a decimal as the shortest text that loads to it. A decimal named in
    // `asRead` (see LoadedValues) is written as that value's shortest text when that text loads to it too.
    static std::unique_ptr<juce::XmlElement> create (const juce::AudioProcessor& processor,
                                                     const juce::String& name,
                                                     const juce::String& category,
                                                     const Values& realValues,
                                                     const Values& asRead = {});

    // The real value a parameter holds, as a document names it.
    static float heldValue (const juce::RangedAudioParameter& parameter);

    // The bytes write puts in a file.
    static juce::MemoryBlock bytesOf (const juce::XmlElement& document);

    // Written through UserFile::writeWhole, so an existing file is replaced only by a complete document; false,
    // and nothing written, for a document larger than maxDocumentBytes.
    static bool write (const juce::XmlElement& document, const juce::File& file);

    static juce::String fileNameFor (const juce::String& presetName);

    // The file a name picked in a chooser stands for: the name with the extension added unless it ends in it
    // (letter case ignored, as the choosers' filter and the folder listings take it), so that IMPORT lists what a
    // save to disk wrote. "My.Lead" gives "My.Lead.rqpreset".
    static juce::File withExtension (const juce::File& chosen);
    static juce::String displayNameFor (const juce::File& file);

    // Why text cannot become a file or folder name: empty after trimming, "." or ".." after trimming, or holding
    // a path separator or a control character; for a preset name also a file name longer than file systems hold.
    enum class NameCheck
    {
        ok,
        blank,
        dotsOnly,
        forbiddenCharacter,
        tooLong
    };

    // File systems hold names of 255 bytes (UTF-8) at most, and a preset's file name adds its extension. The
    // temporary file a preset is written through has a short name of its own, so it takes nothing from this.
    static constexpr int maxFileNameBytes = 255;
    static constexpr int maxPresetNameBytes = maxFileNameBytes - 9;
    static_assert (std::char_traits<char>::length (extension) == 9);

    static NameCheck checkFileNamePart (const juce::String& text);
    static NameCheck checkPresetName (const juce::String& presetName);
    static bool isSafeFileNamePart (const juce::String& text) { return checkFileNamePart (text) == NameCheck::ok; }
};
