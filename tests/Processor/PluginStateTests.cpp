// The saved plug-in state: its form, what a restore changes, and what it refuses.
#include "PluginProcessor.h"
#include "Processor/PluginStateFormat.h"
#include "OutsideInput/SafeXmlReader.h"
#include "common/BadUtf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace
{
// Writes the processor's current state through the same call a host uses.
juce::MemoryBlock saveState (OstrelWaveAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Decodes the block from the framework's binary XML form; the result is null if the block is not
// in that form.
std::unique_ptr<juce::XmlElement> savedXml (OstrelWaveAudioProcessor& processor)
{
    const auto block = saveState (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

// Wraps edited XML in the framework's binary form, so a test can change the saved XML and restore
// it the way a host would.
void restoreXml (OstrelWaveAudioProcessor& processor, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Hands raw bytes straight to the restore, which lets damaged or hand-built blocks reach it.
void restoreBytes (OstrelWaveAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Counts only direct children with the tag; nested elements are not counted.
int countChildren (const juce::XmlElement& xml, const juce::String& tag)
{
    int n = 0;
    for (auto* child : xml.getChildWithTagNameIterator (tag))
        n += child != nullptr ? 1 : 0;
    return n;
}

// Converts a real value to the 0..1 range and sets it through the host path, so the parameter's
// range snaps and clamps it.
void setReal (OstrelWaveAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Reads the stored real value that the audio side sees.
float real (OstrelWaveAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Returns the first PARAM child whose id matches, or null. Tests use it to edit one saved value
// before restoring.
juce::XmlElement* paramElement (juce::XmlElement& root, const juce::String& id)
{
    for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}
} // namespace

TEST (PluginState, SavesEveryParameterAndExactlyOneMappingsElement)
{
    OstrelWaveAudioProcessor processor; // never prepared: saving works before prepareToPlay
    const auto xml = savedXml (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    // One PARAM per parameter, matching the 156 the layout test counts.
    EXPECT_EQ (countChildren (*xml, "PARAM"), 156);
    ASSERT_EQ (countChildren (*xml, "MidiMappings"), 1);
    EXPECT_EQ (xml->getChildByName ("MidiMappings")->getNumAttributes(), 0) << "written even when empty";
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1)->getTagName(), "MidiMappings") << "after the parameters";
}

TEST (PluginState, MappingsAreWrittenInControllerOrderAndSurviveRepeatedRoundTrips)
{
    OstrelWaveAudioProcessor processor;
    // Controller 74 is mapped before 7, so the check that attribute 0 is cc7 shows the output is
    // sorted by controller number, not by insertion order.
    processor.midiMappings.setMapping (74, "filter_cutoff");
    processor.midiMappings.setMapping (7, "master_volume");

    // Each round restores the XML it just saved. A restore that added a mappings element to the
    // tree would show up as a second element in the next round.
    for (int round = 0; round < 3; ++round)
    {
        const auto xml = savedXml (processor);
        ASSERT_EQ (countChildren (*xml, "MidiMappings"), 1) << "round " << round;
        const auto* mappings = xml->getChildByName ("MidiMappings");
        ASSERT_EQ (mappings->getNumAttributes(), 2);
        EXPECT_EQ (mappings->getAttributeName (0), "cc7");
        EXPECT_EQ (mappings->getStringAttribute ("cc74"), "filter_cutoff");
        restoreXml (processor, *xml);
    }
}

TEST (PluginState, TheLastOfSeveralMappingsElementsWinsAndNoneReachesTheTree)
{
    OstrelWaveAudioProcessor source, processor;
    auto xml = savedXml (source);
    // The first MidiMappings element gets cc20, and a second element gets cc21. Only the last
    // element is applied, so cc20 is never mapped.
    xml->getChildByName ("MidiMappings")->setAttribute ("cc20", "osc_mix");
    xml->createNewChildElement ("MidiMappings")->setAttribute ("cc21", "osc1_pan");

    restoreXml (processor, *xml);
    EXPECT_TRUE (processor.midiMappings.getMapping (20).isEmpty());
    EXPECT_EQ (processor.midiMappings.getMapping (21), "osc1_pan");
    // Mappings live only in the midiMappings table, never as a child of the parameter tree.
    EXPECT_FALSE (processor.apvts.state.getChildWithName ("MidiMappings").isValid());
    EXPECT_EQ (countChildren (*savedXml (processor), "MidiMappings"), 1);
}

TEST (PluginState, RestoredMappingsMergeIntoTheCurrentTable)
{
    OstrelWaveAudioProcessor source, processor;
    source.midiMappings.setMapping (74, "filter_cutoff");
    processor.midiMappings.setMapping (7, "master_volume");
    // Controller 74 is about to be overwritten by the restore, while controller 7 is not named in
    // the saved state.
    processor.midiMappings.setMapping (74, "osc_mix");

    restoreBytes (processor, saveState (source));
    EXPECT_EQ (processor.midiMappings.getMapping (74), "filter_cutoff");
    EXPECT_EQ (processor.midiMappings.getMapping (7), "master_volume") << "not named by the state: kept";

    OstrelWaveAudioProcessor empty;
    // A fresh processor saves an empty MidiMappings element, which merges nothing into the table.
    restoreBytes (processor, saveState (empty));
    EXPECT_EQ (processor.midiMappings.getMapping (74), "filter_cutoff") << "a state without mappings keeps the table";
}

TEST (PluginState, OddMappingAttributesAreIgnoredAndUnknownIdsKept)
{
    OstrelWaveAudioProcessor source, processor;
    auto xml = savedXml (source);
    auto* mappings = xml->getChildByName ("MidiMappings");
    // Each of the next keys is rejected: 128 is out of range, -1 is negative, 074 has a leading
    // zero, and "other" lacks the cc prefix. cc5 names no parameter but is kept, and cc6 holds
    // characters that XML must escape.
    mappings->setAttribute ("cc128", "osc_mix");
    mappings->setAttribute ("cc-1", "osc_mix");
    mappings->setAttribute ("cc074", "osc_mix");
    mappings->setAttribute ("other", "osc_mix");
    mappings->setAttribute ("cc5", "no_such_param");
    mappings->setAttribute ("cc6", "R&B <\"x\">\t");

    restoreXml (processor, *xml);
    // Controller 74 must stay empty, which shows that cc074 was not taken as controller 74.
    for (int cc = 0; cc < 128; ++cc)
        if (cc != 5 && cc != 6)
            EXPECT_TRUE (processor.midiMappings.getMapping (cc).isEmpty()) << cc;
    const auto saved = savedXml (processor);
    const auto* savedMappings = saved->getChildByName ("MidiMappings");
    EXPECT_EQ (savedMappings->getStringAttribute ("cc5"), "no_such_param");
    EXPECT_EQ (savedMappings->getStringAttribute ("cc6"), "R&B <\"x\">\t") << "written with references, read back through them";
}

TEST (PluginState, RealValuesComeBackExactly)
{
    OstrelWaveAudioProcessor source, processor;
    // 1268.75 is exact in a float, so an exact match is expected. fx3_param1 is compared with the
    // source's stored value, since 500 may be snapped by its range.
    setReal (source, "filter_cutoff", 1268.75f);
    setReal (source, "fx3_param1", 500.0f);
    // osc1_unison is a choice, whose real value is its index: 4 selects the fifth entry.
    setReal (source, "osc1_unison", 4.0f);

    restoreBytes (processor, saveState (source));
    EXPECT_EQ (real (processor, "filter_cutoff"), 1268.75f);
    EXPECT_EQ (real (processor, "fx3_param1"), real (source, "fx3_param1"));
    EXPECT_EQ (real (processor, "osc1_unison"), 4.0f);
}

// Every parameter at a random position: a fresh instance restores the same values and saves the same bytes.
TEST (PluginState, RandomStatesRoundTripByteForByte)
{
    // The fixed seed makes every run draw the same random states.
    juce::Random random (31);
    for (int round = 0; round < 5; ++round)
    {
        OstrelWaveAudioProcessor source, processor;
        for (auto* parameter : source.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        // nextInt (128) picks a controller from 0 to 127.
        source.midiMappings.setMapping (random.nextInt (128), "osc_mix");

        const auto saved = saveState (source);
        restoreBytes (processor, saved);
        for (auto* parameter : source.getParameters())
        {
            const auto& id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
            EXPECT_EQ (real (processor, id), real (source, id)) << id;
        }
        // MemoryBlock equality compares the bytes, so the saved block must be identical, not just
        // equivalent.
        EXPECT_TRUE (saveState (processor) == saved) << "round " << round;
    }
}

TEST (PluginState, DamagedOrForeignBlocksChangeNothing)
{
    OstrelWaveAudioProcessor processor;
    setReal (processor, "filter_cutoff", 900.0f);
    processor.midiMappings.setMapping (74, "osc_mix");
    // Every case below must leave the saved state byte-identical to this one.
    const auto before = saveState (processor);

    OstrelWaveAudioProcessor other;
    setReal (other, "filter_cutoff", 3000.0f);
    const auto good = saveState (other);

    // Parses the text and rewrites it in the framework's binary form, for well-formed XML that the
    // restore must still refuse.
    const auto binaryOf = [] (const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
        return block;
    };
    // The framework's binary XML header around any bytes, with a text length that may lie.
    const auto rawText = [] (const std::string& text, std::optional<int> declaredLength = std::nullopt)
    {
        // Writes the header's magic number, then a declared length that may be false, then the
        // text without a terminator.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (declaredLength.value_or (static_cast<int> (text.size())));
        out.write (text.data(), text.size());
        return out.getMemoryBlock();
    };

    juce::MemoryBlock randomBytes (4096);
    juce::Random (5).fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());
    // The first half of a good block, so the header declares more text than follows.
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::String deep;
    // 5000 unclosed opening tags nest one inside another.
    for (int i = 0; i < 5000; ++i)
        deep << "<Parameters>";
    // The parser skips the comment inside the first tag and then reads every <a> as one more level.
    const auto hidden = "<Parameters <!-- > --> a=\"<!--\">" + juce::String::repeatedString ("<a>", 100000) + "<b c=\"-->\"/></Parameters>";

    // Each case has a name, reported on failure, and a block the restore must refuse without
    // changing anything.
    std::vector<std::pair<std::string, juce::MemoryBlock>> cases {
        { "overlong forms in a tag name", rawText (overlongTagNameDocument()) },
        { "empty", {} },
        { "random bytes", randomBytes },
        { "truncated", truncated },
        { "other root", binaryOf ("<Other><PARAM id=\"filter_cutoff\" value=\"3000\"/><MidiMappings cc74=\"x\"/></Other>") },
        { "not UTF-8", rawText ("<Parameters><PARAM id=\"filter_cutoff\" value=\"3000\"/>\xff\xfe</Parameters>") },
        { "doctype", rawText ("<!DOCTYPE a [<!ENTITY e \"x\">]><Parameters/>") },
        { "instruction in content", rawText ("<Parameters><PARAM id=\"filter_cutoff\" value=\"3000\"/><?x?>a</Parameters>") },
        { "zero byte in the text", rawText ("<Parameters><PARAM id=\"filter_cutoff\" value=\"3000\"/></Parameters>\0<x/>"s) },
        { "deeply nested", rawText (deep.toRawUTF8()) },
        { "nesting hidden in a comment inside a tag", rawText (hidden.toRawUTF8()) },
        { "instruction after text", rawText ("<Parameters>a<?x?>b</Parameters>") },
        { "negative length", rawText ("<Parameters/>", -5) },
        { "text larger than any state written", rawText ("<Parameters><PARAM id=\"filter_cutoff\" value=\"3000\"/>"
                                                         + std::string (1 << 20, ' ') + "</Parameters>") },
        // The parser reads past the end of the text on a character reference the text ends in.
        { "text ends in a character reference", rawText ("<P>&#x") },
        { "text ends in a reference after others", rawText ("<Pm>m>&&&&#xCx&#xCx#}m>%&#x") },
        // The unclosed reference takes its closing quote with it, and the text after the tag reads as attributes.
        { "reference not closed", rawText ("<Parameters><PARAM x=\"&#x\">\" id=\"filter_cutoff\" value=\"3000\"/></Parameters>") },
        // A quote after no '=' and a comment inside a tag once hid an entity the parser re-read past the text.
        { "tag, comment and entity", rawText ("<Parameters><a b\" <c d=\" > <!-- \" > &<b x=\"&#x41; --> </c></a></Parameters>") },
        { "the same in a root of another name", rawText ("<r><a b\" <c d=\" > <!-- \" > &<b x=\"&#x41; --> </c></a></r>") },
    };

    // Each form that is not strict UTF-8 where a good state would take it, in a value and in a mapping.
    for (const auto& form : badUtf8Forms())
    {
        // Each bad form is placed once inside a parameter value and once inside a mapping ID, so
        // both read paths are covered.
        cases.push_back ({ form.what + " in a value"s,
                           rawText ("<Parameters><PARAM id=\"filter_cutoff\" value=\"3000" + form.bytes + "\"/></Parameters>") });
        cases.push_back ({ form.what + " in a mapping"s, rawText ("<Parameters><MidiMappings cc7=\"osc" + form.bytes
                                                                  + "\"/><PARAM id=\"filter_cutoff\" value=\"3000\"/></Parameters>") });
    }

    // All cases go to the same processor in turn, so a partial apply from any earlier case would
    // also show in every later comparison.
    for (const auto& [name, block] : cases)
    {
        restoreBytes (processor, block);
        EXPECT_TRUE (saveState (processor) == before) << name;
    }
    // A null pointer with a positive size, then good data with a negative size; both must be
    // refused.
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (good.getData(), -1);
    EXPECT_TRUE (saveState (processor) == before) << "null data, negative size";
}

TEST (PluginState, NonFiniteValuesAreDroppedAndTheRestApplies)
{
    OstrelWaveAudioProcessor source;
    setReal (source, "osc_mix", 0.25f);
    auto xml = savedXml (source);

    // Each string reads as NaN, as an infinity, or as a number beyond float's largest finite value
    // (about 3.4e38), so 1e39 is rejected even though it is finite as a double.
    for (const char* bad : { "nan", "-inf", "inf", "1e400", "1e39", "1e3333333339", "-1e3333333339" })
    {
        // A fresh processor is used for each value, while the same XML is reused and its cutoff
        // value is overwritten each time.
        OstrelWaveAudioProcessor processor;
        setReal (processor, "filter_cutoff", 777.0f);
        const float before = real (processor, "filter_cutoff");
        paramElement (*xml, "filter_cutoff")->setAttribute ("value", bad);

        restoreXml (processor, *xml);
        EXPECT_EQ (real (processor, "filter_cutoff"), before) << bad;
        // Dropping one bad value must not stop osc_mix from the same state being applied.
        EXPECT_EQ (real (processor, "osc_mix"), 0.25f) << bad;
    }
}

// A value the parameter cannot take, or an entry with its value given twice, is saved as what the parameter holds.
TEST (PluginState, TheNextSaveSaysWhatTheParametersHold)
{
    OstrelWaveAudioProcessor source, processor;
    auto xml = savedXml (source);
    // 0.0 is below env2_decay's range; the test expects the restore to land it at 0.001.
    paramElement (*xml, "env2_decay")->setAttribute ("value", "0.0");
    paramElement (*xml, "osc_mix")->setAttribute ("value", "twice");
    // setAttribute would replace an existing value, so the repeated attribute is written into the
    // text and parsed back.
    const auto edited = juce::parseXML (xml->toString().replace ("value=\"twice\"", "value=\"0.25\" value=\"0.75\""));
    ASSERT_NE (edited, nullptr);

    restoreXml (processor, *edited);
    EXPECT_FLOAT_EQ (real (processor, "env2_decay"), 0.001f);
    EXPECT_FLOAT_EQ (real (processor, "osc_mix"), 0.25f) << "the first of a repeated attribute counts";

    // The save writes the value the parameter holds, not the text that was restored, and that save
    // must reproduce itself byte for byte.
    const auto saved = saveState (processor);
    auto savedAsXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_FLOAT_EQ (static_cast<float> (paramElement (*savedAsXml, "env2_decay")->getDoubleAttribute ("value")), 0.001f);
    restoreBytes (processor, saved);
    EXPECT_TRUE (saveState (processor) == saved);
}

// Only "PARAM" entries count: other children, even ones that carry a parameter's ID, and extra attributes are
// neither applied nor saved again.
TEST (PluginState, OnlyParameterEntriesAreRestored)
{
    OstrelWaveAudioProcessor source, processor;
    auto xml = savedXml (source);
    // The root gets an attribute, a PARAM gets an extra attribute, and a non-PARAM child carries
    // the cutoff's ID with a value of 20.
    xml->setAttribute ("extra", "1");
    paramElement (*xml, "osc_mix")->setAttribute ("label", "kept?");
    auto* other = xml->createNewChildElement ("Other");
    other->setAttribute ("id", "filter_cutoff");
    other->setAttribute ("value", "20");

    restoreXml (processor, *xml);
    // The cutoff keeps the source's value, so the Other element's 20 was ignored.
    EXPECT_EQ (real (processor, "filter_cutoff"), real (source, "filter_cutoff"));
    const auto saved = savedXml (processor);
    EXPECT_EQ (saved->getNumAttributes(), 0);
    EXPECT_EQ (saved->getChildByName ("Other"), nullptr);
    EXPECT_FALSE (paramElement (*saved, "osc_mix")->hasAttribute ("label"));
}

namespace
{
// The framework's binary XML header around any text.
juce::MemoryBlock stateBlock (const std::string& text)
{
    // The same header as rawText, always with the true length.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    return out.getMemoryBlock();
}

// The shape a generated state is built to: each default sits exactly at its limit.
struct StateShape
{
    // This counts element starts, including the root.
    int elements = plugin_state::maxElementStarts;
    int attributes = SafeXmlReader::maxAttributes;
    int textBytes = plugin_state::maxTextBytes;
};

// A state of every parameter and a mapping of the longest ID for every controller (as written, in the characters
// the writer lengthens most, or in '='), filled up to the shape with elements and attributes the restore does not
// keep, and a comment.
std::string stateText (OstrelWaveAudioProcessor& processor, const StateShape& shape, const juce::String& mappingId)
{
    // The XML declaration counts toward the byte limit but not toward the element count.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters>";
    // Counting starts at 1 for the root. With 156 parameters the loop below brings this to 157
    // elements and 312 attributes, and the mappings make it 158 and 440.
    int elements = 1, attributes = 0;
    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
        text += "<PARAM id=\"" + id.toStdString() + "\" value=\"" + juce::String (real (processor, id)).toStdString() + "\"/>";
        elements += 1;
        attributes += 2;
    }

    // The mappings element is written with XmlElement, so its attribute values are escaped as the
    // writer escapes them.
    juce::XmlElement mappings ("MidiMappings");
    for (int cc = 0; cc < 128; ++cc)
        mappings.setAttribute ("cc" + juce::String (cc), mappingId);
    text += mappings.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
    elements += 1;
    attributes += 128;

    // Filler elements make up the remaining element count. Each takes an even share of the
    // remaining attributes, and the last takes the remainder. For example, 10 attributes over 3
    // elements gives 3, then 7 / 2 = 3, then 4 / 1 = 4.
    for (; elements < shape.elements; ++elements)
    {
        text += "<Other";
        const int share = (shape.attributes - attributes) / (shape.elements - elements);
        for (int i = 0; i < share; ++i)
            text += " a" + std::to_string (i) + "=\"\"";
        attributes += share;
        text += "/>";
    }

    const auto end = "</Parameters>"s;
    // The 7 is the four bytes of "<!--" plus the three of "-->", so the result is exactly
    // textBytes long.
    const auto filler = static_cast<size_t> (shape.textBytes) - text.size() - end.size() - 7;
    return text + "<!--" + std::string (filler, 'x') + "-->" + end;
}
} // namespace

// Whatever a restore keeps, the next save writes and the next restore takes: a state at every limit saves what reads
// back as it was, and one past any limit is refused.
TEST (PluginState, AStateAtEveryLimitSavesAndReadsBack)
{
    // Each ID is exactly as long as the longest parameter ID: quotes grow most when escaped on
    // save, '=' is the other character the writer is tested with, and the third uses multi-byte
    // characters.
    const juce::String longestIds[] = { juce::String::repeatedString ("\"", plugin_state::longestParameterIdBytes),
                                        juce::String::repeatedString ("=", plugin_state::longestParameterIdBytes),
                                        juce::String::fromUTF8 ("\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80") };
    for (const auto& id : longestIds)
    {
        OstrelWaveAudioProcessor processor;
        const auto text = stateText (processor, {}, id);
        // The generated text must sit exactly at the byte limit for the test to mean anything.
        ASSERT_EQ (text.size(), static_cast<size_t> (plugin_state::maxTextBytes));
        restoreBytes (processor, stateBlock (text));
        // cc127 is the last attribute written, so finding it mapped shows the whole state was
        // taken.
        ASSERT_EQ (processor.midiMappings.getMapping (127), id) << "taken at every limit";

        const auto saved = saveState (processor);
        // A second fresh processor reads the saved form, in which the quotes are now escaped and
        // so longer, and must still take every mapping.
        OstrelWaveAudioProcessor reopened;
        restoreBytes (reopened, saved);
        for (int cc = 0; cc < 128; ++cc)
            EXPECT_EQ (reopened.midiMappings.getMapping (cc), id) << cc;
        EXPECT_TRUE (saveState (reopened) == saved);
    }

    // Each shape goes past exactly one limit, by one.
    const std::pair<const char*, StateShape> pastALimit[] = {
        { "one element more", { plugin_state::maxElementStarts + 1, SafeXmlReader::maxAttributes, plugin_state::maxTextBytes } },
        { "one attribute more", { plugin_state::maxElementStarts, SafeXmlReader::maxAttributes + 1, plugin_state::maxTextBytes } },
        { "one byte more", { plugin_state::maxElementStarts, SafeXmlReader::maxAttributes, plugin_state::maxTextBytes + 1 } },
    };
    for (const auto& [what, shape] : pastALimit)
    {
        OstrelWaveAudioProcessor processor;
        const auto before = saveState (processor);
        // The mapping here names a real parameter, so a refusal can only come from the size of the
        // state.
        restoreBytes (processor, stateBlock (stateText (processor, shape, "osc_mix")));
        EXPECT_TRUE (saveState (processor) == before) << what;
    }
}

// A mapping longer than any parameter ID could never name one: it is passed over and the controller keeps its
// mapping. Entries for IDs that name no parameter, and repeated entries, are not saved again.
TEST (PluginState, ARestoreKeepsNothingItsSaveCouldNotWriteBack)
{
    OstrelWaveAudioProcessor source, processor;
    auto xml = savedXml (source);
    auto* mappings = xml->getChildByName ("MidiMappings");
    // 8000 bytes is far longer than any ID, so controller 1 keeps the osc_mix mapping set below.
    mappings->setAttribute ("cc1", juce::String::repeatedString ("^", 8000));
    // 62 characters is also longer than any ID; controller 2 had no mapping and stays empty.
    mappings->setAttribute ("cc2", juce::String::repeatedString ("=", 62));
    mappings->setAttribute ("cc3", juce::String::fromUTF8 ("voice_pitch_ben\xc3\xa9"));
    // Exactly the longest real ID, which must be accepted.
    mappings->setAttribute ("cc4", "voice_pitch_bend");
    // Fifty PARAM entries name no parameter and carry no value; none of them is saved again.
    for (int i = 0; i < 50; ++i)
        xml->createNewChildElement ("PARAM")->setAttribute ("id", "unknown_" + juce::String (i));
    // A second cutoff entry after the real one; its value of 20 must not win.
    auto* repeated = xml->createNewChildElement ("PARAM");
    repeated->setAttribute ("id", "filter_cutoff");
    repeated->setAttribute ("value", "20");
    processor.midiMappings.setMapping (1, "osc_mix");

    restoreXml (processor, *xml);
    EXPECT_EQ (processor.midiMappings.getMapping (1), "osc_mix");
    EXPECT_TRUE (processor.midiMappings.getMapping (2).isEmpty());
    EXPECT_TRUE (processor.midiMappings.getMapping (3).isEmpty()) << "17 bytes";
    EXPECT_EQ (processor.midiMappings.getMapping (4), "voice_pitch_bend");
    EXPECT_EQ (real (processor, "filter_cutoff"), real (source, "filter_cutoff")) << "the first entry counts";

    const auto saved = savedXml (processor);
    // The unknown entries do not add to the 156 parameters saved.
    EXPECT_EQ (countChildren (*saved, "PARAM"), 156);
    EXPECT_EQ (paramElement (*saved, "unknown_0"), nullptr);
}

TEST (PluginState, EveryParameterIdFitsAMapping)
{
    OstrelWaveAudioProcessor processor;
    size_t longest = 0;
    for (auto* parameter : processor.getParameters())
        longest = std::max (longest, dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID.getNumBytesAsUTF8());
    // The mapping length limit equals the longest real ID, so it rejects no real ID and admits
    // nothing longer.
    EXPECT_EQ (longest, static_cast<size_t> (plugin_state::longestParameterIdBytes));
}
