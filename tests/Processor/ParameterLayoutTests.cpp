/*
 * Checks the processor's parameter layout against a hand-written table: the IDs in host order,
 * display names, defaults inside their ranges, the normalised defaults of skewed ranges, snapping,
 * choice lists, and the kinds and integer ranges of chosen parameters. The fixture builds a fresh
 * processor for each test and looks parameters up by ID in its value tree state, so each test
 * starts from the defaults.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Every parameter ID in host order.
juce::StringArray expectedIdsInOrder()
{
    // Built in the same group order the processor registers: oscillators, the shared oscillator
    // and filter block, envelopes, LFOs, modulation slots, macros, then voice, master and effects.
    // Counting the groups gives 20 + 18 + 25 + 18 + 48 + 4 + 23 = 156.
    juce::StringArray ids;
    for (auto osc : { "osc1", "osc2" })
        for (auto suffix : { "_table", "_position", "_coarse", "_fine", "_level", "_pan", "_unison", "_detune", "_phase_mode", "_wt_mode" })
            ids.add (juce::String (osc) + suffix);
    ids.addArray ({ "osc1_width", "osc2_width", "pitchenv_attack", "pitchenv_amount", "osc_mix", "osc_mix_mode", "osc_fm_ratio",
                    "filter_type", "filter_cutoff", "filter_res", "filter_drive", "filter_keytrack", "filter_veltrack",
                    "filter_route", "sub_level", "sub_octave", "noise_level", "noise_color" });
    for (auto env : { "env1", "env2", "env3" })
        for (auto suffix : { "_attack", "_decay", "_sustain", "_hold", "_release", "_curve", "_depth", "_loop", "_vel_sens" })
            if (juce::String (suffix) != "_depth" || juce::String (env) == "env1")
                ids.add (juce::String (env) + suffix);
    for (auto lfo : { "lfo1", "lfo2" })
        for (auto suffix : { "_shape", "_rate", "_tempo_sync", "_sync_div", "_phase", "_trigger", "_fade", "_depth", "_target" })
            ids.add (juce::String (lfo) + suffix);
    for (int n = 1; n <= 12; ++n)
        for (auto suffix : { "_source", "_dest", "_depth", "_enabled" })
            ids.add ("mod" + juce::String (n) + suffix);
    for (int n = 1; n <= 4; ++n)
        ids.add ("macro" + juce::String (n));
    ids.addArray ({ "voice_poly", "voice_glide", "voice_glide_mode", "voice_pitch_bend", "master_tune", "master_volume",
                    "fx1_type", "fx1_param1", "fx1_param2", "fx1_param3", "fx2_type", "fx2_param1", "fx2_param2", "fx2_param3",
                    "fx3_type", "fx3_param1", "fx3_param2", "fx3_param3", "fx3_sync",
                    "fx4_param1", "fx4_param2", "fx4_param3", "fx4_param4" });
    return ids;
}

class ParameterLayoutTest : public ::testing::Test
{
protected:
    // Records a failure naming the ID when the value tree state has no such parameter.
    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // gtest creates a new fixture for each TEST_F, so a value set in one test never reaches
    // another.
    OstrelWaveAudioProcessor processor;
};
} // namespace

TEST_F (ParameterLayoutTest, HoldsExactly156ParametersInHostOrderWithUniqueIds)
{
    const auto& parameters = processor.getParameters();
    const auto expected = expectedIdsInOrder();
    // The table is checked first, so a later count mismatch points at the processor, not the
    // table.
    ASSERT_EQ (expected.size(), 156);
    ASSERT_EQ (parameters.size(), 156);

    std::set<juce::String> seen;
    for (int i = 0; i < parameters.size(); ++i)
    {
        // paramID lives on AudioProcessorParameterWithID, so the cast is needed to read it.
        // ASSERT_NE ends the test here, before the null pointer is used.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, expected[i]) << "index " << i;
        // set::insert returns false in .second when the ID was already seen.
        EXPECT_TRUE (seen.insert (withId->paramID).second) << "duplicate " << withId->paramID;
    }
}

TEST_F (ParameterLayoutTest, EveryDefaultLiesInsideItsRange)
{
    for (auto* p : processor.getParameters())
    {
        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto& range = ranged.getNormalisableRange();
        // getDefaultValue is normalised to 0..1; convertFrom0to1 maps it back into the parameter's
        // real units so it can be compared with the range ends.
        const auto def = range.convertFrom0to1 (ranged.getDefaultValue());
        EXPECT_GE (def, range.start) << ranged.paramID;
        EXPECT_LE (def, range.end) << ranged.paramID;
        // The raw value is held in real units, so on an untouched processor it must equal the
        // converted default.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ranged.paramID)->load(), def) << ranged.paramID;
    }
}

TEST_F (ParameterLayoutTest, NamesFollowTheGroupPrefixes)
{
    const std::pair<const char*, const char*> cases[] {
        { "osc1_table", "OSC 1 Table" },       { "osc2_phase_mode", "OSC 2 Phase Mode" }, { "osc1_width", "OSC1 Width" },
        { "filter_res", "Filter Resonance" },  { "filter_keytrack", "Key Tracking" },     { "env3_vel_sens", "ENV 3 Vel Sens" },
        { "lfo2_fade", "LFO 2 Fade In" },      { "mod10_dest", "Mod 10 Dest" },           { "macro4", "Macro 4" },
        { "voice_pitch_bend", "Pitch Bend Range" }, { "fx4_param3", "FX4 Predelay" },    { "osc_fm_ratio", "FM Ratio" },
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ (param (id).getName (64), name) << id;
}

TEST_F (ParameterLayoutTest, SkewedDefaultsSitWhereTheHostExpects)
{
    // These are normalised default positions, which depend on each range's skew. fx4_param1 sits
    // at 0.5, and its range has no snapping interval.
    const std::pair<const char*, float> cases[] {
        { "filter_cutoff", 0.7066f }, { "fx1_param2", 0.7950f }, { "fx3_param1", 0.6048f },
        { "lfo1_rate", 0.3006f },     { "env1_attack", 0.1220f }, { "fx4_param1", 0.5f },
    };
    for (const auto& [id, normalised] : cases)
        EXPECT_NEAR (param (id).getDefaultValue(), normalised, 1.0e-4f) << id;

    EXPECT_EQ (param ("fx4_param1").getNormalisableRange().interval, 0.0f);
    EXPECT_EQ (param ("pitchenv_attack").getNormalisableRange().skew, 0.3f);
}

TEST_F (ParameterLayoutTest, LinearFloatsSnapToHundredths)
{
    auto& tune = param ("master_tune");
    // 12.3456 is set through the host path, and the range's interval rounds it to 12.35.
    tune.setValueNotifyingHost (tune.convertTo0to1 (12.3456f));
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("master_tune")->load(), 12.35f, 1.0e-4f);
}

TEST_F (ParameterLayoutTest, ChoiceListsAndDefaultsAreExact)
{
    const std::tuple<const char*, juce::StringArray, int> cases[] {
        { "osc1_unison", { "1", "2", "3", "4", "6", "8" }, 0 },
        { "osc2_phase_mode", { "Free", "Fixed", "Random" }, 0 },
        { "osc1_wt_mode", { "Single", "Morph", "Scan" }, 0 },
        { "osc_mix_mode", { "Blend", "Ring", "Sync", "FM" }, 0 },
        { "filter_type", { "LP12", "LP24", "HP12", "HP24", "BP", "Notch", "Comb", "Formant" }, 1 },
        { "env2_curve", { "Linear", "Exp", "Log" }, 1 },
        { "lfo1_shape", { "Sine", "Tri", "Saw", "Ramp", "Square", "S&H", "Smooth Rand" }, 0 },
        { "lfo2_trigger", { "Free", "Retrig", "One Shot" }, 0 },
        { "lfo1_target", { "None", "WT Position", "Blend (Osc Mix)", "Filter Cutoff", "Other LFO Rate", "Filter Env Amount", "Amp Env Attack" }, 0 },
        { "voice_glide_mode", { "Always", "Legato" }, 1 },
        { "fx1_type", { "Soft Clip", "Hard Clip", "Tube Sat", "Foldback", "Bitcrusher" }, 0 },
        { "fx2_type", { "Chorus", "Ensemble", "Flanger", "Phaser" }, 0 },
        { "fx3_type", { "Mono", "Ping-Pong", "Stereo" }, 1 },
    };
    for (const auto& [id, choices, def] : cases)
    {
        // The cast yields null for any parameter that is not a choice. ASSERT_NE stops this test
        // before the pointer is used.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (id));
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->choices, choices) << id;
        // On a fresh processor the current index is the default index.
        EXPECT_EQ (choice->getIndex(), def) << id;
    }
}

TEST_F (ParameterLayoutTest, KindsAndIntRanges)
{
    const std::tuple<const char*, int, int, int> ints[] {
        { "osc1_table", 0, 63, 0 }, { "osc2_coarse", -24, 24, 0 }, { "filter_route", 0, 2, 0 }, { "sub_octave", 0, 1, 0 },
        { "mod1_source", 0, 14, 0 }, { "mod12_dest", 0, 18, 0 }, { "voice_poly", 1, 16, 8 }, { "voice_pitch_bend", 1, 24, 2 },
    };
    for (const auto& [id, min, max, def] : ints)
    {
        auto* p = dynamic_cast<juce::AudioParameterInt*> (&param (id));
        ASSERT_NE (p, nullptr) << id;
        EXPECT_EQ (p->getRange().getStart(), min) << id;
        EXPECT_EQ (p->getRange().getEnd(), max) << id;
        // get() returns the current value, which on a fresh processor is the default.
        EXPECT_EQ (p->get(), def) << id;
    }
    for (auto id : { "env1_loop", "lfo2_tempo_sync", "mod7_enabled", "fx3_sync" })
        EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&param (id)), nullptr) << id;

    // This matches the layout rule that only env1 carries a depth parameter.
    EXPECT_NE (processor.apvts.getParameter ("env1_depth"), nullptr);
    EXPECT_EQ (processor.apvts.getParameter ("env2_depth"), nullptr);
    EXPECT_EQ (processor.apvts.getParameter ("env3_depth"), nullptr);
}
