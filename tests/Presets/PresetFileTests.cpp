#include "PresetTestFolders.h"
#include "Presets/PresetFile.h"
#include "common/BadUtf8.h"

#include <cstring>
#include <map>
#include <string>

using namespace std::string_literals;

namespace
{
using PresetFileTest = PresetTestFolders;
} // namespace

TEST_F (PresetFileTest, SaveWritesReservedAttributesThenEveryParameterInLayoutOrder)
{
    setReal ("filter_type", 3.0f);
    setReal ("env1_loop", 1.0f);
    setReal ("osc1_coarse", -12.0f);
    // fx1_param2 stays at its default, 8000 Hz.

    auto manager = makeManager();
    ASSERT_TRUE (manager->savePreset ("My Lead", "bass"));

    const auto file = userFolder().getChildFile ("BASS/My_Lead.rqpreset");
    const auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("Parameters"));
    ASSERT_EQ (root->getNumAttributes(), 3 + host.getParameters().size());

    EXPECT_EQ (root->getAttributeName (0), "_name");
    EXPECT_EQ (root->getAttributeValue (0), "My Lead");
    EXPECT_EQ (root->getAttributeValue (1), "BASS");
    EXPECT_EQ (root->getAttributeValue (2), "USER");

    for (int i = 0; i < host.getParameters().size(); ++i)
        EXPECT_EQ (root->getAttributeName (i + 3), dynamic_cast<juce::RangedAudioParameter*> (host.getParameters()[i])->getParameterID());

    EXPECT_EQ (root->getStringAttribute ("filter_type"), "3");
    EXPECT_EQ (root->getStringAttribute ("env1_loop"), "1");
    EXPECT_EQ (root->getStringAttribute ("osc1_coarse"), "-12");
    EXPECT_EQ (root->getStringAttribute ("fx1_param2"), "8000.0");

    // The framework's default text format: declaration, CRLF line breaks, long lines wrapped.
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
}

TEST_F (PresetFileTest, SaveToDiskMarksTheCategoryUser)
{
    const auto file = root.getChildFile ("chosen/anything.txt");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (makeManager()->savePresetToDisk ("Wide Pad", file));

    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("_name"), "Wide Pad");
    EXPECT_EQ (saved->getStringAttribute ("_category"), "USER");
    EXPECT_EQ (saved->getStringAttribute ("_sub"), "USER");
}

TEST_F (PresetFileTest, EveryParameterSurvivesASaveAndLoad)
{
    juce::Random random (1234);
    const auto setRandomValues = [&]
    {
        for (auto* p : host.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (random.nextFloat())));
        }
    };

    setRandomValues();
    const auto saved = normalisedValues();
    auto manager = makeManager();
    ASSERT_TRUE (manager->savePreset ("Round Trip", "USER"));

    setRandomValues();
    manager->refresh();
    ASSERT_TRUE (manager->loadPreset ((int) manager->presets.size() - 1));
    EXPECT_EQ (manager->presets.back().name, "Round Trip");

    const auto loaded = normalisedValues();
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_NEAR (loaded[i], saved[i], 1.0e-6f) << host.getParameters()[(int) i]->getName (64);
}

TEST_F (PresetFileTest, ValuesOutOfRangeAreClampedAndNonNumbersReadAsZero)
{
    writeFile (userFolder().getChildFile ("USER/Clamp.rqpreset"),
               presetText ("filter_cutoff=\"99999\" env2_decay=\"0.0\" osc1_coarse=\"-100\" osc1_level=\"abc\" not_a_param=\"3\""));
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPreset ((int) manager->presets.size() - 1));

    EXPECT_FLOAT_EQ (host.realValue ("filter_cutoff"), 20000.0f);
    EXPECT_FLOAT_EQ (host.realValue ("env2_decay"), 0.001f);
    EXPECT_FLOAT_EQ (host.realValue ("osc1_coarse"), -24.0f);
    EXPECT_FLOAT_EQ (host.realValue ("osc1_level"), 0.0f);
}

TEST_F (PresetFileTest, ValuesThatAreNotFiniteAreSkipped)
{
    setReal ("osc1_level", 0.25f);
    setReal ("filter_res", 0.5f);
    setReal ("osc2_level", 0.4f);
    setReal ("filter_drive", 0.3f);
    writeFile (userFolder().getChildFile ("USER/Inf.rqpreset"),
               presetText ("osc1_level=\"nan\" filter_res=\"1e400\" osc2_level=\"-1e39\" osc1_pan=\"0.5\""
                           " filter_drive=\"-1e3333333339\""));
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPreset ((int) manager->presets.size() - 1));

    EXPECT_FLOAT_EQ (host.realValue ("osc1_level"), 0.25f);
    EXPECT_FLOAT_EQ (host.realValue ("filter_res"), 0.5f);
    EXPECT_FLOAT_EQ (host.realValue ("osc2_level"), 0.4f);
    EXPECT_FLOAT_EQ (host.realValue ("filter_drive"), 0.3f);
    EXPECT_FLOAT_EQ (host.realValue ("osc1_pan"), 0.5f);
}

TEST_F (PresetFileTest, DamagedFilesFailAndChangeNothing)
{
    const juce::String valid = presetText ("osc1_level=\"0.1\"");
    const std::pair<const char*, juce::String> cases[] = {
        { "empty", "" },
        { "not xml", "osc1_level = 0.1" },
        { "truncated", valid.dropLastCharacters (8) },
        { "child elements", valid.replace ("/>", "><PARAM id=\"osc1_level\" value=\"0.1\"/></Parameters>") },
        { "nested deeply", "<Parameters>" + juce::String::repeatedString ("<a>", 20000) + "</Parameters>" },
        // The parser skips a comment inside a tag, so a reader that ends the tag at its '>' sees a comment where
        // the parser reads a hundred thousand nested elements.
        { "nesting hidden from a markup reader", "<Parameters <!-- > --> a=\"<!--\">" + juce::String::repeatedString ("<a>", 100000)
                                                     + "<b c=\"-->\"/></Parameters>" },
        // The parser never returns on a processing instruction inside content followed by text.
        { "instruction after text", "<Parameters>a<?x?>b</Parameters>" },
        { "instruction in content", valid.replace ("/>", "><?x?>b</Parameters>") },
        { "doctype", "<?xml version=\"1.0\"?>\n<!DOCTYPE Parameters [<!ENTITY v \"0.1\">]>\n<Parameters osc1_level=\"&v;\"/>" },
        { "external entity", "<!DOCTYPE Parameters SYSTEM \"/etc/passwd\">\n<Parameters osc1_level=\"0.1\"/>" },
        { "too large", valid.replace ("/>", juce::String::repeatedString (" ", 1 << 20) + "/>") },
        // The parser reads past the end of the text on a character reference the text ends in.
        { "text ends in a character reference", "<P>&#x" },
        { "text ends in a reference after others", "<Pm>m>&&&&#xCx&#xCx#}m>%&#x" },
        // A reference not closed after its digits takes the closing quote with it: the parser reads the text
        // after the tag as more attributes.
        { "character reference not closed", "<Parameters _name=\"&#x\">\" osc1_level=\"0.2\"/>" },
        { "named reference not closed", "<Parameters _name=\"R&B\" osc1_level=\"0.2;\"/>" },
        // A quote after no '=' and a comment inside a tag once hid an entity the framework's parser re-read as
        // XML, past the end of the text.
        { "tag, comment and entity", "<r><a b\" <c d=\" > <!-- \" > &<b x=\"&#x41; --> </c></a></r>" },
    };

    // Bytes that are not strict UTF-8 (no juce::String can hold them): the fuzzer's find, and each bad form in a
    // value and in text.
    std::vector<std::pair<std::string, std::string>> byteCases { { "overlong forms in a tag name", overlongTagNameDocument() } };
    for (const auto& form : badUtf8Forms())
    {
        byteCases.push_back ({ form.what + " in a value"s, "<Parameters _name=\"A" + form.bytes + "\" osc1_level=\"0.1\"/>" });
        byteCases.push_back ({ form.what + " in text"s, "<Parameters osc1_level=\"0.1\">" + form.bytes + "</Parameters>" });
    }
    for (const auto& [what, text] : cases)
        byteCases.push_back ({ what, text.toStdString() });

    setReal ("osc1_level", 0.65f);
    const auto before = normalisedValues();

    for (const auto& [what, bytes] : byteCases)
    {
        const auto file = userFolder().getChildFile ("USER/Damaged.rqpreset");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (juce::FileOutputStream (file).write (bytes.data(), bytes.size()));
        auto manager = makeManager();
        ASSERT_EQ (manager->presets.size(), 110u) << what;
        EXPECT_FALSE (manager->loadPreset (109)) << what;
        EXPECT_EQ (manager->currentIndex, 0) << what << ": the entry that plays stays current";
        EXPECT_EQ (normalisedValues(), before) << what;
        EXPECT_EQ (PresetFile::parse (bytes.data(), bytes.size()), nullptr) << what;
        file.deleteFile();
    }
}

TEST_F (PresetFileTest, ReadersAcceptOtherLayoutsOfTheSameDocument)
{
    const char* const layouts[] = {
        "<?xml version='1.0' encoding='UTF-8'?>\n<Parameters _name=\"A\" osc1_level=\"0.1\" />",
        "<Parameters\r\n  osc1_level='0.1'\r\n  _name='A'></Parameters>",
        "<!-- a comment holding <tags> -->\n<Parameters osc1_level=\"0.1\"><![CDATA[ <x> ]]></Parameters>",
        "\xef\xbb\xbf<Parameters osc1_level=\"0.1\"/>",
        "<?xml version=\"1.0\"?><?editor hint?>\n<Settings osc1_level=\"0.1\"/>",
        // In a comment, CDATA or an instruction a '&' is only a character.
        "<?editor a&b?><!-- R&B &#x -->\n<Parameters _name=\"R&amp;B &#233;&#xE9;&LT;&gt;&quot;&apos;&x;\" osc1_level=\"0.1\">"
        "<![CDATA[ &#x ]]>&#10;&amp;</Parameters>",
    };

    for (const auto& text : layouts)
    {
        const auto root = PresetFile::parse (text, std::strlen (text));
        ASSERT_NE (root, nullptr) << text;
        const auto values = PresetFile::readValues (*root, false);
        ASSERT_EQ (values.size(), 1u) << text;
        EXPECT_EQ (values[0].first, "osc1_level");
        EXPECT_FLOAT_EQ (values[0].second, 0.1f);
    }
}

TEST_F (PresetFileTest, ANameHoldingCharactersTheWriterEscapesLoadsAndReadsBack)
{
    const auto name = juce::String::fromUTF8 ("Rock & Roll \"<1>\" \xc3\xa9");
    setReal ("osc1_level", 0.3f);
    auto manager = makeManager();
    ASSERT_TRUE (manager->savePreset (name, "USER"));

    setReal ("osc1_level", 0.9f);
    manager->refresh();
    ASSERT_TRUE (manager->loadPreset ((int) manager->presets.size() - 1));
    EXPECT_FLOAT_EQ (host.realValue ("osc1_level"), 0.3f);
    EXPECT_EQ (PresetFile::read (manager->presets.back().file)->getStringAttribute ("_name"), name);
}

// Writers name the root "Parameters", but a preset from elsewhere may not, and it reads all the same.
TEST_F (PresetFileTest, ARootOfAnotherNameLoadsFromTheUserFolderAndThroughAnImport)
{
    const auto text = presetText ("osc1_level=\"0.3\" filter_cutoff=\"1234\"").replace ("Parameters", "Preset");
    writeFile (userFolder().getChildFile ("USER/Other.rqpreset"), text);
    const auto imported = writeFile (root.getChildFile ("import/Elsewhere.rqpreset"), text.replace ("0.3", "0.7"));

    auto manager = makeManager();
    ASSERT_EQ (manager->presets.size(), 110u);
    ASSERT_TRUE (manager->loadPreset (109));
    EXPECT_FLOAT_EQ (host.realValue ("osc1_level"), 0.3f);
    EXPECT_FLOAT_EQ (host.realValue ("filter_cutoff"), 1234.0f);

    ASSERT_EQ (manager->importFromFolder (imported.getParentDirectory()), 1);
    ASSERT_EQ (manager->presets.back().name, "Elsewhere");
    ASSERT_TRUE (manager->loadPreset ((int) manager->presets.size() - 1));
    EXPECT_FLOAT_EQ (host.realValue ("osc1_level"), 0.7f);
}

TEST_F (PresetFileTest, NamesThatWouldLeaveTheirFolderAreNotSaved)
{
    const std::pair<const char*, const char*> refused[] = {
        { "", "USER" },     { "   ", "USER" },     { "a/b", "USER" },    { "a\\b", "USER" },
        { "..", "USER" },   { ".", "USER" },       { "tab\there", "USER" }, { "Lead", "" },
        { "Lead", "../x" }, { "Lead", ".." },      { "Lead", "a/b" },    { "Lead", "line\nbreak" },
    };

    auto manager = makeManager();

    for (const auto& [name, category] : refused)
        EXPECT_FALSE (manager->savePreset (juce::String::fromUTF8 (name), category)) << name << " in " << category;

    EXPECT_FALSE (root.getChildFile ("home/.config/Ostrel Audio/Ostrel Wave/x").exists());
    EXPECT_TRUE (userFolder().findChildFiles (juce::File::findFiles, true, "*").isEmpty());

    // Every other character keeps the plain mapping: spaces become '_', the rest stays.
    EXPECT_TRUE (manager->savePreset (juce::String::fromUTF8 ("Bass_2 \xc3\xa9 *?"), "user"));
    EXPECT_TRUE (userFolder().getChildFile (juce::String::fromUTF8 ("USER/Bass_2_\xc3\xa9_*?.rqpreset")).existsAsFile());
}

TEST_F (PresetFileTest, UnderscoresInNamesShowAsSpacesOnlyWhereTheNameComesFromTheFile)
{
    auto manager = makeManager();
    ASSERT_TRUE (manager->savePreset ("Bass_2", "USER"));
    const auto file = userFolder().getChildFile ("USER/Bass_2.rqpreset");
    EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("_name"), "Bass_2");

    manager->refresh();
    EXPECT_EQ (manager->presets.back().name, "Bass 2");

    // A folder reader takes the stored name.
    const auto factory = root.getChildFile ("kit/Resources/Presets/factory");
    writeFile (factory.getChildFile ("LEADS/Bass_2.rqpreset"), file.loadFileAsString());
    auto folderManager = makeManager (root.getChildFile ("kit"));
    EXPECT_EQ (folderManager->presets.front().name, "Bass_2");
    EXPECT_EQ (folderManager->presets.front().category, "LEADS");
}

TEST_F (PresetFileTest, FailedWritesReturnFalse)
{
    auto manager = makeManager();

    // The category folder cannot be made: a file stands in its place.
    writeFile (userFolder().getChildFile ("BASS"), "not a folder");
    EXPECT_FALSE (manager->savePreset ("Lead", "BASS"));
    EXPECT_EQ (userFolder().getChildFile ("BASS").loadFileAsString(), "not a folder");

    // The chosen file's folder does not exist.
    EXPECT_FALSE (manager->savePresetToDisk ("Lead", root.getChildFile ("missing/Lead.rqpreset")));

    // The target is a folder: it stays as it was.
    const auto folderTarget = root.getChildFile ("taken.rqpreset");
    ASSERT_TRUE (folderTarget.createDirectory());
    writeFile (folderTarget.getChildFile ("inside"), "kept");
    EXPECT_FALSE (manager->savePresetToDisk ("Lead", folderTarget));
    EXPECT_EQ (folderTarget.getChildFile ("inside").loadFileAsString(), "kept");
}

namespace
{
std::map<juce::String, float> savedValues (const juce::File& file)
{
    std::map<juce::String, float> values;
    if (const auto document = PresetFile::read (file))
        for (const auto& [id, value] : PresetFile::readValues (*document, false))
            values[id] = value;
    return values;
}
} // namespace

// A parameter holds the value its normalised form reaches, not the value read (950 became 949.99976): a preset loaded
// and saved again writes what it read, and so does every cycle after.
TEST_F (PresetFileTest, EveryFactoryPresetSavesTheValuesItWasLoadedWithAndCyclesMoveNothing)
{
    const auto cycled = writeFile (userFolder().getChildFile ("USER/Cycle.rqpreset"), presetText (""));
    auto manager = makeManager();
    ASSERT_EQ (manager->presets.size(), 110u);
    ASSERT_EQ (manager->presets[109].file, cycled);

    for (int i = 0; i < 109; ++i)
    {
        const auto entry = manager->presets[(size_t) i];
        ASSERT_TRUE (manager->loadPreset (i));
        ASSERT_TRUE (manager->savePreset ("Cycle", "USER"));

        const auto saved = savedValues (cycled);
        for (const auto& [id, value] : entry.values)
            EXPECT_EQ (saved.at (id), value) << entry.name << ": " << id;

        const auto first = cycled.loadFileAsString();
        for (int cycle = 1; cycle <= 3; ++cycle)
        {
            ASSERT_TRUE (manager->loadPreset (109));
            ASSERT_TRUE (manager->savePreset ("Cycle", "USER"));
            EXPECT_EQ (cycled.loadFileAsString(), first) << entry.name << ", cycle " << cycle;
        }
    }
}

// Decimals no parameter holds as read (past a range, not a number) are written as read too, whole numbers as the
// number they play; a parameter that moves writes its new value, and "Init" writes its own sound whatever was
// loaded before it.
TEST_F (PresetFileTest, ALoadedPresetSavesWhatItReadUntilAParameterMoves)
{
    const auto file = writeFile (userFolder().getChildFile ("USER/Odd.rqpreset"),
                                 presetText ("filter_cutoff=\"99999\" env2_decay=\"0.0\" osc1_coarse=\"-100\" osc1_level=\"abc\""
                                             " fx3_param1=\"1200.0\" voice_poly=\"1e30\" osc1_pan=\"0.3\""));
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPreset (109));
    ASSERT_TRUE (manager->savePreset ("Odd", "USER"));

    const std::map<juce::String, float> asRead { { "filter_cutoff", 99999.0f }, { "env2_decay", 0.0f },
                                                 { "osc1_coarse", -24.0f },     { "osc1_level", 0.0f },
                                                 { "fx3_param1", 1200.0f },     { "voice_poly", 16.0f },
                                                 { "osc1_pan", 0.3f } };
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        const auto saved = savedValues (file);
        for (const auto& [id, value] : asRead)
            EXPECT_EQ (saved.at (id), value) << id << ", cycle " << cycle;
        ASSERT_TRUE (manager->loadPreset (109));
        ASSERT_TRUE (manager->savePreset ("Odd", "USER"));
    }
    EXPECT_FLOAT_EQ (host.realValue ("voice_poly"), 16.0f);

    setReal ("osc1_pan", 0.5f);
    ASSERT_TRUE (manager->savePreset ("Odd", "USER"));
    EXPECT_EQ (savedValues (file).at ("osc1_pan"), PresetFile::heldValue (host.parameter ("osc1_pan")));
    EXPECT_EQ (savedValues (file).at ("filter_cutoff"), 99999.0f) << "untouched";

    ASSERT_TRUE (manager->loadPreset (109));
    ASSERT_TRUE (manager->loadInitPreset());
    EXPECT_FALSE (manager->newPresetReplacesAnotherPreset()) << "the Init file holds the Init sound";
    EXPECT_FLOAT_EQ (savedValues (userFolder().getChildFile ("USER/Init.rqpreset")).at ("filter_cutoff"), 20000.0f)
        << "not the 99999 loaded before, which left the same value held";
}

// Every file the writer writes is one the readers take: a name read from a file, lengthened by the writer's
// references past what they take, is refused before anything is written.
TEST_F (PresetFileTest, ADocumentTheReadersWouldRefuseIsNotWritten)
{
    auto manager = makeManager();
    const auto file = root.getChildFile ("Long.rqpreset");
    const auto longest = juce::String::repeatedString ("\"", (int) PresetFile::maxDocumentBytes / 6);
    EXPECT_FALSE (manager->savePresetToDisk (longest, file));
    EXPECT_FALSE (file.exists());

    ASSERT_TRUE (manager->savePresetToDisk (longest.substring (1000), file));
    EXPECT_EQ (PresetFile::read (file)->getStringAttribute ("_name"), longest.substring (1000));
}
