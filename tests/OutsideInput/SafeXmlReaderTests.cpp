// The reader of outside XML: the trees it gives for what the framework's writer produces, the framework reader's
// ways it keeps, and what it refuses.
#include "PluginProcessor.h"
#include "Presets/PresetFile.h"
#include "OutsideInput/MarkupCount.h"
#include "Processor/PluginStateFormat.h"
#include "OutsideInput/SafeXmlReader.h"
#include "common/BadUtf8.h"

#include <RQPresets.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>

using namespace std::string_literals;

namespace
{
std::unique_ptr<juce::XmlElement> read (const std::string& text, int maxElements = 64)
{
    return SafeXmlReader::parse (text.data(), text.size(), maxElements);
}

std::string utf8 (const juce::String& text) { return text.toStdString(); }

juce::String singleLine (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// What the framework's own reader makes of text its writer produced (safe on such text).
void expectSameTree (const std::unique_ptr<juce::XmlElement>& read, const juce::String& written,
                     const juce::String& what)
{
    const auto expected = juce::parseXML (written);
    ASSERT_NE (expected, nullptr) << what;
    ASSERT_NE (read, nullptr) << what;
    EXPECT_TRUE (read->isEquivalentTo (expected.get(), false))
        << what << "\n" << singleLine (*read) << "\n" << singleLine (*expected);
}

juce::String controlCharacters()
{
    juce::String text;
    for (juce::juce_wchar c = 1; c < 32; ++c)
        text += juce::String::charToString (c);
    return text;
}

// Texts the writer turns into references (every character outside printable ASCII, and & < > ") or leaves as
// they are (line breaks in element text, quotes, whitespace).
const juce::String writerValues[] = {
    "Rock & Roll",
    "<tag> & \"double\" 'single'",
    juce::String::fromUTF8 ("caf\xc3\xa9 \xc3\xbc\xc3\xb1 \xe2\x82\xac"),
    juce::String::fromUTF8 ("emoji \xf0\x9f\x98\x80\xe2\x9c\xa8"),
    "line\nbreak",
    "crlf\r\nand lone\rcr",
    "tab\there",
    controlCharacters(),
    "&#10; as typed &amp;",
    "  padded  ",
    "   ",
    "]]> --> <!-- <?x?>",
};
} // namespace

TEST (SafeXmlReader, WhatTheWriterProducesReadsBackAsTheFrameworkReadsIt)
{
    OstrelWaveAudioProcessor processor;

    for (const auto& value : writerValues)
    {
        juce::XmlElement tree ("Parameters");
        tree.setAttribute ("_name", value);
        auto* param = tree.createNewChildElement ("PARAM");
        param->setAttribute ("id", value);
        tree.addTextElement (value);
        tree.createNewChildElement ("MidiMappings")->setAttribute ("cc5", value);

        const auto escaped = value.replace ("\n", "\\n").replace ("\r", "\\r");
        const juce::String texts[] = { tree.toString(), singleLine (tree) };

        for (const auto& text : texts)
        {
            const auto root = read (utf8 (text));
            expectSameTree (root, text, escaped);
            ASSERT_NE (root, nullptr);
            EXPECT_EQ (root->getStringAttribute ("_name"), value) << escaped;
            EXPECT_EQ (root->getChildByName ("PARAM")->getStringAttribute ("id"), value) << escaped;
        }

        // A preset holds the attributes alone.
        juce::XmlElement preset ("Parameters");
        preset.setAttribute ("_name", value);
        preset.setAttribute ("osc1_level", 0.25);
        const auto presetText = utf8 (preset.toString());
        const auto presetRoot = PresetFile::parse (presetText.data(), presetText.size());
        ASSERT_NE (presetRoot, nullptr) << escaped;
        EXPECT_EQ (presetRoot->getStringAttribute ("_name"), value) << escaped;

        // A state block, and a real restore of a mapping that names the text (a mapping holds at most the longest
        // parameter ID).
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (tree, block);
        const auto state = plugin_state::parse (block.getData(), (int) block.getSize());
        ASSERT_NE (state, nullptr) << escaped;
        const auto framework = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        EXPECT_TRUE (state->isEquivalentTo (framework.get(), false)) << escaped;

        processor.midiMappings.setMapping (5, {});
        processor.setStateInformation (block.getData(), (int) block.getSize());
        const auto fits = value.getNumBytesAsUTF8() <= (size_t) plugin_state::longestParameterIdBytes;
        EXPECT_EQ (processor.midiMappings.getMapping (5), fits ? value : juce::String()) << escaped;
    }
}

TEST (SafeXmlReader, TheWholeFactoryBankReadsAsTheFrameworkReadsIt)
{
    int presets = 0;
    for (int i = 0; i < RQPresets::namedResourceListSize; ++i)
    {
        if (! juce::String (RQPresets::namedResourceList[i]).endsWith ("_rqpreset"))
            continue;
        int size = 0;
        const auto* data = RQPresets::getNamedResource (RQPresets::namedResourceList[i], size);
        expectSameTree (PresetFile::parse (data, (size_t) size), juce::String::fromUTF8 (data, size),
                        RQPresets::namedResourceList[i]);
        ++presets;
    }
    EXPECT_GT (presets, 100);
}

// Outside texts the framework's reader took, read the same way: comments inside text join it, whitespace-only
// text is left out, line breaks in text (not in attributes) read as LF, the predefined names in any case,
// another name as itself, anything after the document element ignored.
TEST (SafeXmlReader, KeepsTheFrameworkReadersWaysWithOutsideText)
{
    const char* const texts[] = {
        " <?xml version=\"1.0\"?>\n<!-- c --><?editor hint?>\r\n<a/>",
        "<a>x<!-- c -->y</a>",
        "<a>  <!-- c -->  x</a>",
        "<a>  <!-- c -->  <b/>  </a>",
        "<a> <![CDATA[ <x> &amp; ]]> <![CDATA[]]></a>",
        "<a>one\r\ntwo\rthree&#13;&#10;</a>",
        "<a b='x\r\ny\tz' c=\"&#13;&#10;&#9;&#1;\"/>",
        "<a>&#32;&#9;</a>",
        "<a b=\"&AMP;&Lt;&gT;&QUOT;&apos;&x;&nbsp;\">&x.y-z;</a>",
        "<a b=\"1<2>0\" c='\"'/>",
        "<a/>trailing<b/><![CDATA[x]]>",
        "<a>&#x1F600;&#128512;&#x41;&#065;</a>",
    };

    for (const auto* text : texts)
        expectSameTree (read (text), juce::String::fromUTF8 (text), text);

    // The framework's reader kept a repeated attribute and its readers took the first; the tree holds only that.
    const auto repeated = read ("<a b=\"1\" c=\"x\" b=\"2\"/>");
    ASSERT_NE (repeated, nullptr);
    EXPECT_EQ (singleLine (*repeated), "<a b=\"1\" c=\"x\"/>");

    // Children keep their order; text split by comments is one text element.
    const auto mixed = read ("<a>x<!---->y<b/>" + juce::String::repeatedString ("z<!---->", 50).toStdString()
                             + "<![CDATA[c]]><![CDATA[d]]><c/></a>");
    ASSERT_NE (mixed, nullptr);
    EXPECT_EQ (singleLine (*mixed), "<a>xy<b/>" + juce::String::repeatedString ("z", 50) + "cd<c/></a>");
}

TEST (SafeXmlReader, RefusesWhatIsNotOneSafeDocument)
{
    // One attribute more in all than allowed, on elements that each hold no more than one may.
    std::string manyAttributes = "<r>";
    for (int first = 0; first <= SafeXmlReader::maxAttributes; first += SafeXmlReader::maxAttributesPerElement)
    {
        manyAttributes += "<a";
        for (int i = first; i < std::min (first + SafeXmlReader::maxAttributesPerElement, SafeXmlReader::maxAttributes + 1); ++i)
            manyAttributes += " a" + std::to_string (i) + "=\"\"";
        manyAttributes += "/>";
    }
    manyAttributes += "</r>";

    const std::pair<const char*, std::string> cases[] = {
        // A quote after no '=' and a comment inside a tag once hid an entity the framework re-read as XML.
        { "tag, comment and entity", "<r><a b\" <c d=\" > <!-- \" > &<b x=\"&#x41; --> </c></a></r>" },
        { "empty", "" },
        { "byte-order mark alone", "\xef\xbb\xbf" },
        { "zero byte", "<a>\0</a>"s },
        { "invalid UTF-8", "<a b=\"\xff\xfe\"/>" },
        { "truncated UTF-8", "<a b=\"\xe2\x82" },
        { "no element", "<!-- only --> <?x?>" },
        { "doctype", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>" },
        { "entity declaration in a comment", "<a><!-- <!ENTITY e \"x\"> --></a>" },
        { "unclosed tag", "<a b=\"1\"" },
        { "unclosed element", "<a><b/>" },
        { "unclosed quote", "<a b=\"1/>" },
        { "unclosed comment", "<a/><!--" },
        { "unclosed CDATA", "<a><![CDATA[x</a>" },
        { "mismatched end tag", "<a><b></c></a>" },
        { "comment inside a tag", "<a <!-- c --> b=\"1\"/>" },
        { "text ends in a reference", "<a>&#x" },
        { "named reference not closed", "<a b=\"R&B\"/>" },
        { "reference without digits", "<a>&#;&#x;</a>" },
        { "lone ampersand after the element", "<a/>&" },
        { "reference to code point 0", "<a b=\"x&#0;y\"/>" },
        { "reference to a surrogate", "<a>&#xD800;</a>" },
        { "reference past U+10FFFF", "<a>&#x110000;</a>" },
        { "text before the element", "x<a/>" },
        { "reference before the element", "&#32;<a/>" },
        { "CDATA before the element", "<![CDATA[x]]><a/>" },
        { "instruction inside the element", "<a><?x?>b</a>" },
        { "instruction after the element", "<a/><?x?>" },
        { "declaration after the element", "<a/><?xml version=\"1.0\"?>" },
        { "name the framework does not take", "<a\xc3\x97/>" },
        { "too many attributes", manyAttributes },
    };

    for (const auto& [what, text] : cases)
        EXPECT_EQ (read (text), nullptr) << what;
}

// Every name, value and text must be strict UTF-8: the framework's strings overrun their buffers on overlong forms.
TEST (SafeXmlReader, RefusesAnyFormThatIsNotStrictUtf8WhereverItStands)
{
    // Names take letters the framework counts as letters, which are ASCII here; the rest takes any character.
    const std::tuple<const char*, std::string, bool> places[] = {
        { "element name", "<a@>x</a@>", false },
        { "attribute name", "<a b@=\"1\"/>", false },
        { "attribute value", "<a b=\"1@\"/>", true },
        { "text", "<a>x@y</a>", true },
        { "text split by a comment", "<a>x<!---->@</a>", true },
        { "CDATA", "<a><![CDATA[@]]></a>", true },
        { "comment", "<!--@--><a/>", true },
        { "instruction", "<?x @?><a/>", true },
        { "after the element", "<a/><b@/>", false },
    };

    for (const auto& [where, text, takesAccents] : places)
    {
        const auto with = [text = text] (const std::string& bytes)
        {
            std::string result;
            for (const auto c : text)
                result += c == '@' ? bytes : std::string (1, c);
            return result;
        };
        EXPECT_NE (read (with (takesAccents ? "\xc3\xa9\xf0\x9f\x98\x80" : "z")), nullptr) << where << " read";

        for (const auto& form : badUtf8Forms())
            EXPECT_EQ (read (with (form.bytes)), nullptr) << form.what << " in the " << where;
    }

    EXPECT_EQ (read (overlongTagNameDocument()), nullptr);
}

// The element count bounds the depth of the tree, whose building and destruction recurse once per level.
TEST (SafeXmlReader, CountsEveryElementAgainstTheLimit)
{
    const auto attributes = [] (int count)
    {
        std::string text = "<a";
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
        return text + "/>";
    };
    const auto mostAttributes = read (attributes (SafeXmlReader::maxAttributesPerElement));
    ASSERT_NE (mostAttributes, nullptr);
    EXPECT_EQ (mostAttributes->getNumAttributes(), SafeXmlReader::maxAttributesPerElement);
    EXPECT_EQ (mostAttributes->getAttributeValue (SafeXmlReader::maxAttributesPerElement - 1),
               juce::String (SafeXmlReader::maxAttributesPerElement - 1));
    EXPECT_EQ (read (attributes (SafeXmlReader::maxAttributesPerElement + 1)), nullptr) << "one attribute more";

    const auto nested = [] (int levels)
    { return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels); };
    EXPECT_NE (read (utf8 (nested (64))), nullptr);
    EXPECT_EQ (read (utf8 (nested (65))), nullptr);
    EXPECT_EQ (read (utf8 (nested (200000)), 256), nullptr);
    EXPECT_EQ (read (utf8 ("<a/>" + juce::String::repeatedString ("<b/>", 64))), nullptr) << "after the element too";
}

// What the earlier reader read in linear time reads still: comments and instructions in any number, whatever they
// hold, and '<', '>' or '=' in values and text, none of which makes an element or an attribute.
TEST (SafeXmlReader, MarkupBesideTheElementsTakesNothingFromTheirLimits)
{
    const auto repeated = [] (const std::string& piece, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    const auto presetWith = [] (const std::string& before, const std::string& name, const std::string& inside)
    { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + before + "<Parameters _name=\"" + name
             + "\" osc1_level=\"0.5\">" + inside + "</Parameters>"; };

    const std::pair<const char*, std::string> presets[] = {
        { "191 plain comments", presetWith (repeated ("<!-- a note -->\n", 191), "A", "") },
        { "comments inside the root", presetWith ("", "A", repeated ("\n<!-- note -->", 5000)) },
        { "comments holding markup", presetWith (repeated ("<!-- <b c=\"d\"> = </b> -->", 3000), "A", "") },
        { "instructions before the root", presetWith (repeated ("<?editor a=\"1\" <b>?>\n", 3000), "A", "") },
        { "CDATA holding markup", presetWith ("", "A", repeated ("<![CDATA[<b c=\"d\"/>=]]>", 300)) },
        { "a name of '=', '<' and '>'", presetWith ("", repeated ("=", 9000) + "<>" + repeated ("'=", 100), "") },
    };

    for (const auto& [what, text] : presets)
    {
        const auto root = PresetFile::parse (text.data(), text.size());
        expectSameTree (root, juce::String::fromUTF8 (text.data(), (int) text.size()), what);
        ASSERT_NE (root, nullptr) << what;
        EXPECT_FLOAT_EQ (PresetFile::readValues (*root, false).at (0).second, 0.5f) << what;
    }

    // The most elements allowed, each beside a comment and in text split by comments.
    const auto elements = "<a>" + repeated ("x<!-- <b/> --><b c='=' d=\"&lt;\"/>", 63) + "</a>";
    expectSameTree (read (elements), juce::String::fromUTF8 (elements.c_str()), "elements beside comments");
    EXPECT_EQ (read (elements + "<b/>"), nullptr) << "one element more";
}

// The counts made before parsing are those of the elements and attributes pugixml makes of the text.
TEST (SafeXmlReader, CountsTheElementsAndAttributesTheParserWillMake)
{
    const std::tuple<const char*, const char*, int, int> cases[] = {
        { "elements and attributes", "<a b=\"1\" c = '2'><d/><e f=\"3\"></e></a>", 3, 3 },
        { "comments, CDATA, instructions", "<?xml version=\"1.0\"?><!-- <x y=\"1\"> --><a><![CDATA[<x y='1'>]]><?p <x=?></a>", 1, 0 },
        { "quoted markup", "<a b=\"<x>=\" c='\"<y z=\"'/>", 1, 2 },
        { "text", "<a>= > x=\"1\"</a>", 1, 0 },
        { "end tags and declarations", "</a><!DOCTYPE x></b>", 0, 0 },
        { "unclosed pieces", "<a b=\"1\"><!-- <c d=\"2\">", 1, 1 },
        { "unclosed quote", "<a b=\"1 c=2 <d e=3>", 1, 1 },
    };

    for (const auto& [what, text, elements, attributes] : cases)
    {
        const auto count = MarkupCount::of (text);
        EXPECT_EQ (count.elementStarts, elements) << what;
        EXPECT_EQ (count.attributes, attributes) << what;
    }
}
