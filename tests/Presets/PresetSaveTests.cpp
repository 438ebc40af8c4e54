#include "PresetTestFolders.h"
#include "Presets/PresetFile.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

// A save writes what plays: loaded again, the file leaves every parameter holding the very value it held before
// the save, whatever the file it was loaded from held.
namespace
{
// What the parameter object holds, and what the parameter tree hands the engine.
struct Played
{
    float held;
    float engine;

    bool operator== (const Played& other) const
    {
        return std::memcmp (&held, &other.held, sizeof (float)) == 0
            && std::memcmp (&engine, &other.engine, sizeof (float)) == 0;
    }
};

bool isWholeNumber (const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterFloat*> (&parameter) == nullptr;
}

std::vector<juce::RangedAudioParameter*> rangedParameters (juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> parameters;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.push_back (ranged);
    return parameters;
}

std::map<juce::String, Played> whatPlays (juce::AudioProcessor& processor)
{
    std::map<juce::String, Played> played;
    for (auto* parameter : rangedParameters (processor))
        played[parameter->getParameterID()] = { PresetFile::heldValue (*parameter), parameter->convertFrom0to1 (parameter->getValue()) };
    return played;
}

juce::String savedText (const juce::File& file, const juce::String& id)
{
    const auto document = PresetFile::read (file);
    return document != nullptr ? document->getStringAttribute (id) : juce::String();
}
} // namespace

class PresetSaveTests : public PresetTestFolders
{
protected:
    void SetUp() override
    {
        PresetTestFolders::SetUp();
        source = userFolder().getChildFile ("USER/Source.rqpreset"); // inside the test's own HOME
        saved = userFolder().getChildFile ("USER/Saved.rqpreset");
    }

    juce::File source, saved;
    std::unique_ptr<PresetManager> manager;

    bool loadFile (const juce::File& file)
    {
        manager->refresh();
        for (size_t i = 0; i < manager->presets.size(); ++i)
            if (manager->presets[i].file == file)
                return manager->loadPreset ((int) i);
        return false;
    }

    // Loads the source, saves it untouched and loads the save: what played after the first load, and after the last.
    std::pair<std::map<juce::String, Played>, std::map<juce::String, Played>> cycle (const juce::String& attributes)
    {
        if (manager == nullptr)
            manager = makeManager();
        saved.deleteFile();
        writeFile (source, presetText (attributes));
        EXPECT_TRUE (loadFile (source));
        const auto first = whatPlays (host);
        EXPECT_TRUE (manager->savePreset ("Saved", "USER"));
        EXPECT_TRUE (loadFile (saved));
        return { first, whatPlays (host) };
    }
};

// Halves at both ends of every range (the framework rounds a whole number's halves to even, so -2.5 plays -2), past
// the range and past an int. Each place is one file holding every parameter there.
TEST_F (PresetSaveTests, EveryParameterPlaysWhatItPlayedForEveryValueAFileCanHold)
{
    using Range = juce::NormalisableRange<float>;
    const std::pair<const char*, std::function<double (const Range&)>> places[] = {
        { "half below the start", [] (const Range& r) { return r.start - 0.5; } },
        { "half above the start", [] (const Range& r) { return r.start + 0.5; } },
        { "one and a half above the start", [] (const Range& r) { return r.start + 1.5; } },
        { "half below the end", [] (const Range& r) { return r.end - 0.5; } },
        { "one and a half below the end", [] (const Range& r) { return r.end - 1.5; } },
        { "half above the end", [] (const Range& r) { return r.end + 0.5; } },
        { "far below an int", [] (const Range&) { return -3.0e9 - 0.5; } },
        { "far above an int", [] (const Range&) { return 1.0e30; } },
    };

    int cases = 0;
    juce::StringArray moved;
    for (const auto& [place, valueAt] : places)
    {
        juce::String attributes;
        for (const auto* parameter : rangedParameters (host))
            attributes << parameter->getParameterID() << "=\"" << juce::String (valueAt (parameter->getNormalisableRange()), 1)
                       << "\" ";

        const auto [first, again] = cycle (attributes);
        for (const auto* parameter : rangedParameters (host))
        {
            const auto id = parameter->getParameterID();
            ++cases;
            const auto played = first.at (id).held;
            const auto text = savedText (saved, id);
            if (! (again.at (id) == first.at (id)) || (isWholeNumber (*parameter) && text != juce::String ((int) played)))
                moved.add (id + " " + place + ": played " + juce::String (played) + ", saved \"" + text + "\", then played "
                           + juce::String (again.at (id).held));
        }
    }

    EXPECT_TRUE (moved.isEmpty()) << moved.size() << " of " << cases << " moved:\n" << moved.joinIntoString ("\n");
}

// A decimal that was not moved keeps the text it was read from, shortened to the fewest digits that read back as
// the same float: no float expansion, whatever the parameter holds once loaded.
TEST_F (PresetSaveTests, AnUntouchedDecimalKeepsTheShortTextItWasReadFrom)
{
    const std::pair<const char*, const char*> kept[] = {
        { "env1_attack", "0.003" },  { "osc1_pan", "0.2" },   { "fx3_param1", "375.0" }, { "filter_cutoff", "99999.0" },
        { "env2_decay", "0.0" },     { "osc1_level", "0.3" }, { "osc2_level", "0.3" },   { "lfo1_rate", "1.2345679" },
        { "master_tune", "-0.001" },
    };
    const auto [first, again] = cycle ("env1_attack=\"0.003\" osc1_pan=\"0.2\" fx3_param1=\"375.0\" filter_cutoff=\"99999\""
                                       " env2_decay=\"0.0\" osc1_level=\"0.30\" osc2_level=\"3e-1\" lfo1_rate=\"1.23456789\""
                                       " master_tune=\"-0.001\"");
    for (const auto& [id, text] : kept)
    {
        EXPECT_EQ (savedText (saved, id), text) << id;
        EXPECT_TRUE (again.at (id) == first.at (id)) << id;
    }

    // Moved, a decimal is written as the fewest digits that load to what it holds.
    setReal ("osc1_pan", 0.7f);
    setReal ("env1_attack", 0.0123f);
    const auto moved = whatPlays (host);
    ASSERT_TRUE (manager->savePreset ("Saved", "USER"));
    EXPECT_EQ (savedText (saved, "osc1_pan"), "0.7");
    EXPECT_EQ (savedText (saved, "env1_attack"), "0.0123");
    EXPECT_EQ (savedText (saved, "filter_cutoff"), "99999.0") << "untouched";
    ASSERT_TRUE (loadFile (saved));
    EXPECT_EQ (whatPlays (host), moved);

    // "Init" is made, not read: its values are written as short as they load.
    ASSERT_TRUE (manager->loadInitPreset());
    const auto init = userFolder().getChildFile ("USER/Init.rqpreset");
    EXPECT_EQ (savedText (init, "master_volume"), "0.5");
    EXPECT_EQ (savedText (init, "filter_cutoff"), "20000.0");
    EXPECT_EQ (savedText (init, "env1_attack"), "0.001");
}

// A host may leave a parameter on any normalised value, some of which no load reaches (the normalised form of a
// skewed range skips them). The save writes text that loads back to the value itself wherever a load reaches it,
// and else to the nearest value a load reaches; a second save of what was loaded then moves nothing.
TEST_F (PresetSaveTests, AValueAHostSetSavesAsTextThatLoadsBackToIt)
{
    manager = makeManager();
    juce::Random random (37);
    int values = 0;
    juce::StringArray moved;
    for (int round = 0; round < 40; ++round)
    {
        for (auto* parameter : rangedParameters (host))
            parameter->setValueNotifyingHost (random.nextFloat());
        const auto before = whatPlays (host);
        ASSERT_TRUE (manager->savePreset ("Saved", "USER"));
        for (auto* parameter : rangedParameters (host))
            parameter->setValueNotifyingHost (random.nextFloat());
        ASSERT_TRUE (loadFile (saved));

        const auto after = whatPlays (host);
        for (const auto& [id, played] : before)
        {
            ++values;
            if (after.at (id) == played)
                continue;
            moved.add (id + " held " + juce::String (played.held, 9) + ", saved "" + savedText (saved, id) + "", then "
                       + juce::String (after.at (id).held, 9));
            EXPECT_NEAR (after.at (id).held, played.held, std::abs (played.held) * 1.0e-6f) << moved.joinIntoString ("\n");
        }

        const auto bytes = saved.loadFileAsString();
        ASSERT_TRUE (manager->savePreset ("Saved", "USER"));
        ASSERT_TRUE (loadFile (saved));
        EXPECT_EQ (whatPlays (host), after);
        EXPECT_EQ (saved.loadFileAsString(), bytes);
    }

    EXPECT_LE (moved.size(), values / 1000) << moved.joinIntoString ("\n");
}
