/*
 * Checks the factory bank embedded as binary resources against the listing the fixture's preset
 * manager builds from it. shippedBank gives the expected entries in list order, and
 * embeddedDocuments parses the raw preset texts so the layout and save tests can compare against
 * them. Further tests require every preset to hold the bank's fixed values inside each parameter's
 * range, and a load followed by a save to write back the shipped values and then the same bytes.
 * The last two tests check the resource names, lookups and background image against the resource
 * naming that resourceNameFor spells out.
 */
#include "PresetTestFolders.h"

#include <RQPresets.h>

#include <algorithm>
#include <map>
#include <set>

namespace
{
using FactoryBankTest = PresetTestFolders;

// One expected listing entry; sub is compared with the entry's subCategory, and category and name
// with the fields of the same name.
struct BankPreset
{
    const char* category;
    const char* name;
    const char* sub;
};

// The shipped bank, in list order (category, then name).
const BankPreset shippedBank[] = {
    { "BASS", "808 Trap", "808" }, { "BASS", "Acid Pipeline", "ACID" }, { "BASS", "Armada Bass", "ELECTRO" },
    { "BASS", "Blast Bass", "ELECTRO" }, { "BASS", "Block Out Bass", "TECHNO" }, { "BASS", "Boom Bass", "SUB" },
    { "BASS", "Dark Arpeggio", "ARP" }, { "BASS", "Deep House Sub", "HOUSE" }, { "BASS", "Dunmar 5000", "TECHNO" },
    { "BASS", "EBM Hammer", "EBM" }, { "BASS", "Electro Blip", "ELECTRO" }, { "BASS", "Electro Funk Bass", "FUNK" },
    { "BASS", "Electrobase 1", "ELECTRO" }, { "BASS", "Electrobase 2", "ELECTRO" }, { "BASS", "Electrobase 3", "ELECTRO" },
    { "BASS", "Formant Wobble", "WOBBLE" }, { "BASS", "Funk Bass", "FUNK" }, { "BASS", "Hydraulic Space", "SCAN" },
    { "BASS", "Hyperbase", "TECHNO" }, { "BASS", "Itsy Bitsy Bass", "ELECTRO" }, { "BASS", "Jungle Growl", "JUNGLE" },
    { "BASS", "Neurofunk Growl", "NEURO" }, { "BASS", "Panic Bass", "TECHNO" }, { "BASS", "Reese Machine", "REESE" },
    { "BASS", "Retox Bass", "ACID" }, { "BASS", "Start Bass", "SUB" }, { "BASS", "Sub Drone", "DRONE" },
    { "BASS", "Synth Pulse", "MINIMAL" }, { "BASS", "Tavrin Bass", "ACID" }, { "BASS", "Techno Groove", "TECHNO" },
    { "BASS", "Terminal Bass", "DARK" }, { "BASS", "Trance Pumper", "TRANCE" }, { "BASS", "Warehouse Sub", "SUB" },
    { "BASS", "Wavetable Flux", "SCAN" }, { "BASS", "Wob Wob Bass", "WOBBLE" }, { "BASS", "Wobble Bass", "WOBBLE" },
    { "LEAD", "Acid Lead", "ACID" }, { "LEAD", "Boing Mono", "PITCH" }, { "LEAD", "Crag Out Lead", "AGGRESSIVE" },
    { "LEAD", "Electro Lead", "EBM" }, { "LEAD", "Exoplanet Lead", "SCI-FI" }, { "LEAD", "FM Bell Lead", "SPECTRAL" },
    { "LEAD", "Formant Scream", "FORMANT" }, { "LEAD", "Glide Monster", "GLIDE" }, { "LEAD", "Hyperactive Lead", "TECHNO" },
    { "LEAD", "Industrial Lead", "INDUSTRIAL" }, { "LEAD", "Juno Lead", "VINTAGE" }, { "LEAD", "Kestrum Lead", "VINTAGE" },
    { "LEAD", "Minimal Mono", "MINIMAL" }, { "LEAD", "Ostrel Sequence", "SCAN" }, { "LEAD", "Plasma 303", "ACID" },
    { "LEAD", "Retox Lead", "ACID" }, { "LEAD", "Retro Poly", "POLY" }, { "LEAD", "Saw Vibrato", "WARM" },
    { "LEAD", "Spectrum Lead", "BRIGHT" }, { "LEAD", "Super Sore Lead", "AGGRESSIVE" }, { "LEAD", "Supersaw Drift", "SUPER" },
    { "LEAD", "Sync Rip", "SYNC" }, { "LEAD", "Trance Saw", "TRANCE" }, { "LEAD", "Vert Lead", "TECHNO" },
    { "LEAD", "Wavetable Synth 1", "SCAN" }, { "LEAD", "Wavetable Synth 2", "SCAN" }, { "LEAD", "Wavetable Synth 3", "SCAN" },
    { "PAD", "Acid Rain", "ACID" }, { "PAD", "Ambient Wash", "AMBIENT" }, { "PAD", "Blade Runner", "CINEMATIC" },
    { "PAD", "Choir Pad", "CHOIR" }, { "PAD", "Crossbones Pad", "DARK" }, { "PAD", "Daylight Robbery Pad", "BRIGHT" },
    { "PAD", "Glasswing", "SHIMMER" }, { "PAD", "Jungle Pad", "ORGANIC" }, { "PAD", "Membrane", "DENSE" },
    { "PAD", "Neural Wash", "IDM" }, { "PAD", "Ostrel Drift", "SCAN" }, { "PAD", "Retro Strings", "STRINGS" },
    { "PAD", "Smooth Pad", "SOFT" }, { "PAD", "String Pad", "STRING" }, { "PAD", "Synth King Pad", "WIDE" },
    { "PAD", "Synthwave Dream", "SYNTHWAVE" }, { "PAD", "Techno Atmos", "TECHNO" }, { "PAD", "Tooth Dust Pad", "NOISE" },
    { "PLUCK", "Acid Ping", "ACID" }, { "PLUCK", "Beam Force Pluck", "ELECTRO" }, { "PLUCK", "Bell Drop", "BELL" },
    { "PLUCK", "Chiptune", "8BIT" }, { "PLUCK", "Clav Machine", "FUNK" }, { "PLUCK", "Donk Pluck", "DONK" },
    { "PLUCK", "Electric Piano", "KEYS" }, { "PLUCK", "Electro Pluck", "ELECTRO" }, { "PLUCK", "Gamelan", "WORLD" },
    { "PLUCK", "Glass Harp", "GLASS" }, { "PLUCK", "Karplus Steel", "METAL" }, { "PLUCK", "Laser Pluck", "SCI-FI" },
    { "PLUCK", "Straight Pluck", "CLEAN" }, { "PLUCK", "Techno Blip", "BLIP" },
    { "STAB", "Acid Stab", "ACID" }, { "STAB", "Daft Stab", "ELECTRO" }, { "STAB", "EBM Stomp", "EBM" },
    { "STAB", "Electro Chord", "ELECTRO" }, { "STAB", "Frankenstein Stab", "DARK" }, { "STAB", "House Stab", "HOUSE" },
    { "STAB", "Hyperactive Stab", "TECHNO" }, { "STAB", "Jungle Hit", "JUNGLE" }, { "STAB", "Organ Hit", "ORGAN" },
    { "STAB", "Pad Stab", "SOFT" }, { "STAB", "Rave Brass Stab", "RAVE" }, { "STAB", "Search Stab", "SCAN" },
    { "STAB", "Storm Stab", "TECHNO" }, { "STAB", "Techno Hit", "TECHNO" },
};

// The framework's resource naming: spaces and dots become '_', other non-identifier characters go, and a
// leading digit gets a '_' in front.
juce::String resourceNameFor (const juce::String& fileName)
{
    // Each character is kept, replaced by '_' or dropped. For example, "808 Trap.rqpreset" becomes
    // "808_Trap_rqpreset" and then "_808_Trap_rqpreset" because it starts with a digit, and
    // "flat-ui.png" loses its hyphen to give "flatui_png".
    juce::String name;
    for (auto c : fileName)
    {
        if (c == ' ' || c == '.')
            name << '_';
        else if (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_')
            name << juce::String::charToString (c);
    }
    return juce::CharacterFunctions::isDigit (name[0]) ? "_" + name : name;
}

// Multiplies by 31 and adds each character with unsigned 32-bit wraparound, so "ab" gives 97 * 31
// + 98 = 3105. Each char is first read as signed char, so a byte above 0x7F adds a negative value
// wrapped into the unsigned range.
uint32_t resourceHash (const char* name)
{
    uint32_t hash = 0;
    for (; *name != 0; ++name)
        hash = hash * 31u + (uint32_t) (int32_t) (signed char) *name;
    return hash;
}

// The raw text of every embedded preset, with its root element.
std::vector<std::unique_ptr<juce::XmlElement>> embeddedDocuments (std::vector<juce::String>* texts = nullptr)
{
    std::vector<std::unique_ptr<juce::XmlElement>> documents;
    for (int i = 0; i < RQPresets::namedResourceListSize; ++i)
    {
        int size = 0;
        // The resource is fetched before the filter, but only names ending in "_rqpreset" go on,
        // so the background image is skipped.
        const auto* data = RQPresets::getNamedResource (RQPresets::namedResourceList[i], size);
        if (! juce::String (RQPresets::namedResourceList[i]).endsWith ("_rqpreset"))
            continue;
        const auto text = juce::String::fromUTF8 (data, size);
        // Texts are pushed in the same order as documents, so texts[i] and documents[i] describe
        // the same preset; the layout test depends on this pairing.
        if (texts != nullptr)
            texts->push_back (text);
        // Parsed with the framework's reader, not the preset reader under test, so the tests
        // compare the manager against an independent tree.
        documents.push_back (juce::parseXML (text));
    }
    return documents;
}
} // namespace

TEST_F (FactoryBankTest, WithoutAFactoryFolderTheEmbeddedBankIsListedInCategoryAndNameOrder)
{
    const auto manager = makeManager();
    const auto& presets = manager->presets;
    // The bank has 109 entries, and an entry missing or added anywhere shifts every later index,
    // which the loop below reports.
    ASSERT_EQ (presets.size(), std::size (shippedBank));
    EXPECT_EQ (manager->currentIndex, 0);

    std::map<juce::String, int> counts;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (presets[i].category, shippedBank[i].category) << i;
        EXPECT_EQ (presets[i].name, shippedBank[i].name) << i;
        EXPECT_EQ (presets[i].subCategory, shippedBank[i].sub) << i;
        EXPECT_TRUE (presets[i].isFactory);
        // Factory entries come from embedded data, so they carry a default File with no path.
        EXPECT_EQ (presets[i].file, juce::File());
        ++counts[presets[i].category];
    }

    // 36 + 27 + 18 + 14 + 14 = 109, which matches the size checked above.
    EXPECT_EQ (counts, (std::map<juce::String, int> { { "BASS", 36 }, { "LEAD", 27 }, { "PAD", 18 }, { "PLUCK", 14 }, { "STAB", 14 } }));
}

TEST_F (FactoryBankTest, EveryShippedPresetKeepsTheBanksFixedValues)
{
    const auto manager = makeManager();
    int mono = 0, poly = 0, gates = 0;

    for (const auto& preset : manager->presets)
    {
        // Copied into a map so ids can be looked up by name. operator[] inserts 0 for a missing
        // id, so the mod-slot and voice checks below also pass when the attribute is absent, while
        // v.at in the common-values loop throws on a missing one.
        std::map<juce::String, float> v (preset.values.begin(), preset.values.end());
        const auto ambient = preset.name == "Ambient Wash";
        SCOPED_TRACE (preset.name);

        // Ambient Wash leaves out the four sub and noise ids checked just below, which gives 153 -
        // 4 = 149.
        EXPECT_EQ (preset.values.size(), ambient ? 149u : 153u);
        for (const auto* leftOut : { "filter_route", "lfo1_target", "lfo2_target" })
            EXPECT_EQ (v.count (leftOut), 0u);
        for (const auto* leftOut : { "sub_level", "sub_octave", "noise_level", "noise_color" })
            EXPECT_EQ (v.count (leftOut), ambient ? 0u : 1u);

        for (int slot = 1; slot <= 12; ++slot)
        {
            const auto prefix = "mod" + juce::String (slot);
            // Outside Ambient Wash, slot 10 is enabled with source 10, dest 10 and depth 0.5, and
            // slot 11 with source 11, dest 12 and depth 0.8; every other slot is all zeros.
            const auto macroSlot = ! ambient && (slot == 10 || slot == 11);
            EXPECT_EQ (v[prefix + "_enabled"], macroSlot ? 1.0f : 0.0f);
            EXPECT_EQ (v[prefix + "_source"], macroSlot ? (float) slot : 0.0f);
            EXPECT_EQ (v[prefix + "_dest"], ! macroSlot ? 0.0f : slot == 10 ? 10.0f : 12.0f);
            EXPECT_FLOAT_EQ (v[prefix + "_depth"], ! macroSlot ? 0.0f : slot == 10 ? 0.5f : 0.8f);
        }

        const std::pair<const char*, float> common[] = {
            { "master_volume", 0.8f }, { "voice_pitch_bend", 2.0f }, { "voice_glide_mode", 1.0f }, { "macro1", 0.0f },
            { "macro2", 0.0f },        { "macro3", 0.0f },           { "macro4", 0.0f },           { "env3_attack", 0.01f },
            { "env3_decay", 0.1f },    { "env3_sustain", 0.7f },     { "env3_hold", 0.0f },        { "env3_release", 0.3f },
            { "fx2_type", 0.0f },      { "fx3_type", 1.0f },         { "fx4_param3", 0.0f },
        };
        for (const auto& [id, value] : common)
            EXPECT_FLOAT_EQ (v.at (id), value) << id;
        if (! ambient)
        {
            // Sub and noise are stored in these presets but always silent.
            EXPECT_EQ (v["sub_level"], 0.0f);
            EXPECT_EQ (v["noise_level"], 0.0f);
        }

        // A voice_poly of 1 counts as mono and 8 as poly; 70 + 39 = 109 means every preset is one
        // or the other.
        mono += v["voice_poly"] == 1.0f ? 1 : 0;
        poly += v["voice_poly"] == 8.0f ? 1 : 0;
        // An env2 decay of exactly 0 marks a gate envelope, which must hold full sustain.
        if (v["env2_decay"] == 0.0f)
        {
            ++gates;
            EXPECT_EQ (v["env2_sustain"], 1.0f);
        }

        // Every stored value lies in its parameter's range, the gate's decay of 0 apart.
        for (const auto& [id, value] : preset.values)
        {
            auto* p = host.apvts.getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            const auto& range = p->getNormalisableRange();
            // Only the value 0 of env2_decay is exempt from the range check; any other decay must
            // still lie inside the range.
            if (id != "env2_decay" || value != 0.0f)
                EXPECT_TRUE (value >= range.start && value <= range.end) << id;
        }
    }

    EXPECT_EQ (mono, 70);
    EXPECT_EQ (poly, 39);
    EXPECT_EQ (gates, 77);
}

TEST_F (FactoryBankTest, ShippedTextsHaveTheFactoryLayout)
{
    std::vector<juce::String> texts;
    const auto documents = embeddedDocuments (&texts);
    // 109 of the 110 resources are presets; the one left out is the image.
    ASSERT_EQ (texts.size(), 109u);
    int gateTexts = 0;
    juce::String previousCategory;

    for (size_t i = 0; i < texts.size(); ++i)
    {
        const auto& text = texts[i];
        SCOPED_TRACE (text.substring (0, 80));
        // The shipped texts use single quotes in the declaration and a double-quoted _name as the
        // root's first attribute.
        EXPECT_TRUE (text.startsWith ("<?xml version='1.0' encoding='UTF-8'?>\n<Parameters _name=\""));
        EXPECT_TRUE (text.endsWith (" />"));
        // The first and last newline coincide, so the only line break is the one after the
        // declaration and the root with all its attributes stands on one line that ends in " />".
        EXPECT_EQ (text.indexOfChar ('\n'), text.lastIndexOfChar ('\n'));
        EXPECT_TRUE (text.getNumBytesAsUTF8() > 2500 && text.getNumBytesAsUTF8() < 2800);

        const auto& root = *documents[i];
        // Attribute order is fixed: _name at 0, _category at 1 and _sub at 2, so parameters start
        // at index 3.
        EXPECT_EQ (root.getAttributeName (1), "_category");

        // The resource list groups the presets by category.
        EXPECT_GE (root.getStringAttribute ("_category"), previousCategory);
        previousCategory = root.getStringAttribute ("_category");
        EXPECT_EQ (root.getAttributeName (2), "_sub");

        for (int a = 3; a < root.getNumAttributes(); ++a)
        {
            const auto value = root.getAttributeValue (a);
            const auto* p = host.apvts.getParameter (root.getAttributeName (a));
            // An id with no parameter gives a null pointer, and dynamic_cast of null stays null,
            // so that value is treated as a non-float.
            const auto isFloat = dynamic_cast<const juce::AudioParameterFloat*> (p) != nullptr;
            // fromFirstOccurrenceOf gives an empty string when there is no '.', so a float written
            // without decimals counts 0 and fails the 1 to 3 range.
            const auto decimals = value.fromFirstOccurrenceOf (".", false, false).length();
            EXPECT_TRUE (isFloat ? decimals >= 1 && decimals <= 3 : value.containsOnly ("-0123456789")) << value;
        }

        // Gate decays are written as "0.0"; this count must match the 77 gates found in the parsed
        // values.
        gateTexts += text.contains (" env2_decay=\"0.0\"") ? 1 : 0;
    }

    EXPECT_EQ (gateTexts, 77);
}

// A shipped preset saved untouched keeps every value as the shipped text writes it, the gate's decay of 0 included
// (which plays the decay's minimum), and saving that file again writes the same bytes.
TEST_F (FactoryBankTest, EveryShippedPresetSavesItsValuesAsItsTextWritesThem)
{
    const auto documents = embeddedDocuments();
    auto manager = makeManager();
    // savePreset ("Saved", "USER") is expected to write this file, which each pass of the loop
    // overwrites.
    const auto saved = userFolder().getChildFile ("USER/Saved.rqpreset");

    for (const auto& shipped : documents)
    {
        const auto name = shipped->getStringAttribute ("_name");
        SCOPED_TRACE (name);
        // Found by _name, so this relies on every shipped name appearing once in the listing.
        const auto entry = std::find_if (manager->presets.begin(), manager->presets.end(),
                                         [&name] (const PresetEntry& e) { return e.name == name; });
        ASSERT_NE (entry, manager->presets.end());
        ASSERT_TRUE (manager->loadPreset ((int) (entry - manager->presets.begin())));
        ASSERT_TRUE (manager->savePreset ("Saved", "USER"));

        const auto written = PresetFile::read (saved);
        ASSERT_NE (written, nullptr);
        // Compared as text, not as numbers, so a saved value must keep the shipped spelling,
        // including a decay of "0.0".
        for (int a = 3; a < shipped->getNumAttributes(); ++a)
            EXPECT_EQ (written->getStringAttribute (shipped->getAttributeName (a)), shipped->getAttributeValue (a))
                << shipped->getAttributeName (a);

        const auto bytes = saved.loadFileAsString();
        // Re-listing makes the saved file an entry of its own, so the second save starts from a
        // load of the written file rather than of the shipped preset.
        manager->refresh();
        const auto again = std::find_if (manager->presets.begin(), manager->presets.end(),
                                         [&saved] (const PresetEntry& e) { return e.file == saved; });
        ASSERT_NE (again, manager->presets.end());
        ASSERT_TRUE (manager->loadPreset ((int) (again - manager->presets.begin())));
        ASSERT_TRUE (manager->savePreset ("Saved", "USER"));
        EXPECT_EQ (saved.loadFileAsString(), bytes);
    }
}

TEST_F (FactoryBankTest, LoadingAShippedPresetKeepsWhatItLeavesOutAndClampsTheGateDecay)
{
    auto manager = makeManager();
    // These three ids are left out of every shipped preset, so the values set here must survive
    // each load.
    setReal ("filter_route", 2.0f);
    setReal ("lfo1_target", 3.0f);
    setReal ("lfo2_target", 5.0f);

    for (int i = 0; i < (int) manager->presets.size(); ++i)
    {
        ASSERT_TRUE (manager->loadPreset (i));
        EXPECT_EQ (host.realValue ("filter_route"), 2.0f);
        EXPECT_EQ (host.realValue ("lfo1_target"), 3.0f);
        EXPECT_EQ (host.realValue ("lfo2_target"), 5.0f);
        // A stored gate decay of 0 must come out of a load as at least 0.001.
        EXPECT_GE (host.realValue ("env2_decay"), 0.001f);
    }
}

TEST_F (FactoryBankTest, ResourcesAreNamedAndFoundAsTheFrameworkGeneratesThem)
{
    ASSERT_EQ (RQPresets::namedResourceListSize, 110);
    std::set<uint32_t> hashes;

    for (int i = 0; i < RQPresets::namedResourceListSize; ++i)
    {
        const auto* name = RQPresets::namedResourceList[i];
        const juce::String original (RQPresets::originalFilenames[i]);
        EXPECT_EQ (juce::String (name), resourceNameFor (original));
        EXPECT_EQ (juce::String (RQPresets::getNamedResourceOriginalFilename (name)), original);
        // insert returns false for a value already present, so this requires every resource name
        // to give a distinct hash.
        EXPECT_TRUE (hashes.insert (resourceHash (name)).second) << name;

        int size = 0;
        EXPECT_NE (RQPresets::getNamedResource (name, size), nullptr);
        EXPECT_GT (size, 0);
        // The image is the only resource that is not a preset, and it comes last at index 109.
        EXPECT_EQ (i == 109, original == "flat-ui.png") << original;
    }

    int size = -1;
    const auto* trap = RQPresets::getNamedResource ("_808_Trap_rqpreset", size);
    ASSERT_NE (trap, nullptr);
    EXPECT_TRUE (juce::String::fromUTF8 (trap, size).startsWith ("<?xml"));
    // The byte just past size must be 0, so the data ends in a terminator that is not counted in
    // its size.
    EXPECT_EQ (trap[size], 0);

    // The name without its leading '_' is not found, and the lookup sets size to 0.
    EXPECT_EQ (RQPresets::getNamedResource ("808_Trap_rqpreset", size), nullptr);
    EXPECT_EQ (size, 0);
    // Reset to -1 so the next check shows that the empty-name lookup writes 0 itself.
    size = -1;
    EXPECT_EQ (RQPresets::getNamedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (RQPresets::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (RQPresets::getNamedResourceOriginalFilename ("no_such_resource"), nullptr);
    EXPECT_EQ (juce::String (RQPresets::getNamedResourceOriginalFilename ("flatui_png")), "flat-ui.png");
}

TEST_F (FactoryBankTest, BackgroundImageIsA2560By1520RgbPng)
{
    ASSERT_GT (RQPresets::flatui_pngSize, 8);
    const auto* bytes = reinterpret_cast<const unsigned char*> (RQPresets::flatui_png);
    // The fixed eight-byte signature that opens every PNG file.
    const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    EXPECT_TRUE (std::equal (std::begin (signature), std::end (signature), bytes));

    // IHDR: width, height, bit depth 8, colour type 2 (RGB).
    const auto be32 = [bytes] (int at) { return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]; };
    EXPECT_EQ (be32 (16), 2560);
    EXPECT_EQ (be32 (20), 1520);
    EXPECT_EQ (bytes[24], 8);
    EXPECT_EQ (bytes[25], 2);

    // The framework's decoder must read the same size as the header states.
    const auto image = juce::ImageFileFormat::loadFrom (RQPresets::flatui_png, (size_t) RQPresets::flatui_pngSize);
    EXPECT_EQ (image.getWidth(), 2560);
    EXPECT_EQ (image.getHeight(), 1520);
}
