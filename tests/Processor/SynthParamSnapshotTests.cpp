/*
 * Checks that buildSnapshot copies every parameter's raw value into its SynthParamSnapshot field.
 * Float fields take the value as it is, int fields take it truncated, bool fields are true only
 * above 0.5, and the unison counts go through unisonChoiceToCount. Three tables pair a member
 * pointer with a parameter id, and each test loops over them. A field wired to the wrong parameter
 * therefore fails once the parameters hold distinct values. The default-constructed record is also
 * compared with a snapshot of the untouched tree.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using S = SynthParamSnapshot;

// Each float field is expected to equal its parameter's raw value exactly.
const std::pair<float S::*, const char*> floatFields[] {
    { &S::osc1Position, "osc1_position" }, { &S::osc1Fine, "osc1_fine" }, { &S::osc1Level, "osc1_level" },
    { &S::osc1Pan, "osc1_pan" }, { &S::osc1Detune, "osc1_detune" },
    { &S::osc2Position, "osc2_position" }, { &S::osc2Fine, "osc2_fine" }, { &S::osc2Level, "osc2_level" },
    { &S::osc2Pan, "osc2_pan" }, { &S::osc2Detune, "osc2_detune" },
    { &S::osc1Width, "osc1_width" }, { &S::osc2Width, "osc2_width" }, { &S::pitchEnvAttack, "pitchenv_attack" },
    { &S::pitchEnvAmount, "pitchenv_amount" }, { &S::oscMix, "osc_mix" }, { &S::fmRatio, "osc_fm_ratio" },
    { &S::filterCutoff, "filter_cutoff" }, { &S::filterResonance, "filter_res" }, { &S::filterDrive, "filter_drive" },
    { &S::filterKeyTrack, "filter_keytrack" }, { &S::filterVelTrack, "filter_veltrack" },
    { &S::subLevel, "sub_level" }, { &S::noiseLevel, "noise_level" }, { &S::noiseColor, "noise_color" },
    { &S::env1Attack, "env1_attack" }, { &S::env1Decay, "env1_decay" }, { &S::env1Sustain, "env1_sustain" },
    { &S::env1Hold, "env1_hold" }, { &S::env1Release, "env1_release" }, { &S::env1Depth, "env1_depth" },
    { &S::env1VelSens, "env1_vel_sens" },
    { &S::env2Attack, "env2_attack" }, { &S::env2Decay, "env2_decay" }, { &S::env2Sustain, "env2_sustain" },
    { &S::env2Hold, "env2_hold" }, { &S::env2Release, "env2_release" }, { &S::env2VelSens, "env2_vel_sens" },
    { &S::env3Attack, "env3_attack" }, { &S::env3Decay, "env3_decay" }, { &S::env3Sustain, "env3_sustain" },
    { &S::env3Hold, "env3_hold" }, { &S::env3Release, "env3_release" }, { &S::env3VelSens, "env3_vel_sens" },
    { &S::lfo1Rate, "lfo1_rate" }, { &S::lfo1SyncDiv, "lfo1_sync_div" }, { &S::lfo1Phase, "lfo1_phase" },
    { &S::lfo1Fade, "lfo1_fade" }, { &S::lfo1Depth, "lfo1_depth" },
    { &S::lfo2Rate, "lfo2_rate" }, { &S::lfo2SyncDiv, "lfo2_sync_div" }, { &S::lfo2Phase, "lfo2_phase" },
    { &S::lfo2Fade, "lfo2_fade" }, { &S::lfo2Depth, "lfo2_depth" },
    { &S::macro1, "macro1" }, { &S::macro2, "macro2" }, { &S::macro3, "macro3" }, { &S::macro4, "macro4" },
    { &S::masterTune, "master_tune" }, { &S::masterVolume, "master_volume" },
};

// Each int field is expected to equal the raw value truncated toward zero, so 2.9999 becomes 2.
const std::pair<int32_t S::*, const char*> truncatedFields[] {
    { &S::osc1Table, "osc1_table" }, { &S::osc1Coarse, "osc1_coarse" }, { &S::osc1PhaseMode, "osc1_phase_mode" },
    { &S::osc1WtMode, "osc1_wt_mode" }, { &S::osc2Table, "osc2_table" }, { &S::osc2Coarse, "osc2_coarse" },
    { &S::osc2PhaseMode, "osc2_phase_mode" }, { &S::osc2WtMode, "osc2_wt_mode" }, { &S::oscMixMode, "osc_mix_mode" },
    { &S::filterType, "filter_type" }, { &S::filterRoute, "filter_route" }, { &S::subOctave, "sub_octave" },
    { &S::lfo1Shape, "lfo1_shape" }, { &S::lfo1Trigger, "lfo1_trigger" }, { &S::lfo1Target, "lfo1_target" },
    { &S::lfo2Shape, "lfo2_shape" }, { &S::lfo2Trigger, "lfo2_trigger" }, { &S::lfo2Target, "lfo2_target" },
    // Curves: every valid index maps to itself.
    { &S::env1Curve, "env1_curve" }, { &S::env2Curve, "env2_curve" }, { &S::env3Curve, "env3_curve" },
};

// Each bool field is expected to be true only when the raw value is strictly above 0.5.
const std::pair<bool S::*, const char*> boolFields[] {
    { &S::env1Loop, "env1_loop" }, { &S::env2Loop, "env2_loop" }, { &S::env3Loop, "env3_loop" },
    { &S::lfo1TempoSync, "lfo1_tempo_sync" }, { &S::lfo2TempoSync, "lfo2_tempo_sync" },
};

class SnapshotTest : public ::testing::Test
{
protected:
    // Reads the raw atomic value, the real value rather than the normalised position.
    float raw (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // Converts the real value to 0..1 first, since setValueNotifyingHost takes a normalised
    // position.
    void setReal (const char* id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Puts every parameter at its own normalised position, so that a field reading the wrong one shows.
    void scatterParameters (double seed)
    {
        int index = 0;
        for (auto* p : processor.getParameters())
        {
            // The fractional part of seed plus 0.618… times the index. For seed 0.05, indices 0, 1
            // and 2 land at 0.05, 0.668 and 0.286, so neighbouring parameters get different
            // positions.
            const double position = std::fmod (seed + 0.6180339887 * index++, 1.0);
            p->setValueNotifyingHost (static_cast<float> (position));
        }
    }

    OstrelWaveAudioProcessor processor;
};
} // namespace

TEST_F (SnapshotTest, EveryFieldReadsItsOwnParameter)
{
    // Three seeds, so a field that matches the wrong parameter by chance at one seed is caught at
    // another.
    for (const double seed : { 0.05, 0.41, 0.77 })
    {
        scatterParameters (seed);
        const auto s = processor.buildSnapshot();

        for (const auto& [field, id] : floatFields)
            EXPECT_EQ (s.*field, raw (id)) << id << " seed " << seed;
        for (const auto& [field, id] : truncatedFields)
            EXPECT_EQ (s.*field, static_cast<int32_t> (raw (id))) << id << " seed " << seed;
        for (const auto& [field, id] : boolFields)
            EXPECT_EQ (s.*field, raw (id) > 0.5f) << id << " seed " << seed;

        // The unison fields hold voice counts, not the raw choice index.
        EXPECT_EQ (s.osc1UnisonVoices, unisonChoiceToCount (static_cast<int> (raw ("osc1_unison"))));
        EXPECT_EQ (s.osc2UnisonVoices, unisonChoiceToCount (static_cast<int> (raw ("osc2_unison"))));
    }
}

TEST_F (SnapshotTest, RecordFromDefaultTreeDiffersFromDefaultRecordOnlyInLfoDepths)
{
    const auto fromTree = processor.buildSnapshot();
    // A default-constructed record, compared with the snapshot of a tree that has never been
    // touched.
    const SynthParamSnapshot record;

    EXPECT_EQ (record.lfo1Depth, 0.5f);
    EXPECT_EQ (fromTree.lfo1Depth, 0.0f);
    EXPECT_EQ (fromTree.lfo2Depth, 0.0f);

    // Floats must match within 1e-5 relative to the value, or absolutely for magnitudes below 1.
    // The two LFO depths are skipped because they are known to differ.
    for (const auto& [field, id] : floatFields)
        if (juce::String (id) != "lfo1_depth" && juce::String (id) != "lfo2_depth")
            EXPECT_NEAR (fromTree.*field, record.*field, 1.0e-5f * std::max (1.0f, std::abs (record.*field))) << id;
    for (const auto& [field, id] : truncatedFields)
        EXPECT_EQ (fromTree.*field, record.*field) << id;
    for (const auto& [field, id] : boolFields)
        EXPECT_EQ (fromTree.*field, record.*field) << id;
    // Fields with no parameter of their own come from the processor's starting state: one unison
    // voice, 120 bpm, no mod wheel and no aftertouch.
    EXPECT_EQ (fromTree.osc1UnisonVoices, 1);
    EXPECT_EQ (fromTree.bpm, 120.0);
    EXPECT_EQ (fromTree.modWheel, 0.0f);
    EXPECT_EQ (fromTree.aftertouch, 0.0f);
}

TEST_F (SnapshotTest, UnisonChoicesMapToVoiceCounts)
{
    // Choices 0 to 5 give 1, 2, 3, 4, 6 and 8 voices; any index outside that range, such as 6, -1
    // or 1000, gives 1.
    const std::pair<int, int> cases[] { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 6 }, { 5, 8 }, { 6, 1 }, { -1, 1 }, { 1000, 1 } };
    for (const auto& [index, count] : cases)
        EXPECT_EQ (unisonChoiceToCount (index), count) << index;

    // Choices 4 and 5 set as real values must come out of the snapshot as 6 and 8 voices.
    setReal ("osc1_unison", 4.0f);
    setReal ("osc2_unison", 5.0f);
    const auto s = processor.buildSnapshot();
    EXPECT_EQ (s.osc1UnisonVoices, 6);
    EXPECT_EQ (s.osc2UnisonVoices, 8);
}

TEST_F (SnapshotTest, CurvesAndBoolsConvertAtTheirThresholds)
{
    // Each curve index from 0 to 2 comes back unchanged.
    for (int curve = 0; curve < 3; ++curve)
    {
        setReal ("env2_curve", static_cast<float> (curve));
        EXPECT_EQ (processor.buildSnapshot().env2Curve, curve);
    }

    // A raw value is only exactly 0.5 if forced there; the rule is "strictly above".
    auto* loop = processor.apvts.getRawParameterValue ("env1_loop");
    // These stores write the atomic that buildSnapshot reads directly, bypassing normalisation and
    // any parameter listener.
    auto* sync = processor.apvts.getRawParameterValue ("lfo1_tempo_sync");
    loop->store (0.5f);
    sync->store (0.5f);
    // Exactly 0.5 is not above the threshold, so both flags read false.
    EXPECT_FALSE (processor.buildSnapshot().env1Loop);
    EXPECT_FALSE (processor.buildSnapshot().lfo1TempoSync);
    loop->store (0.5001f);
    sync->store (0.5001f);
    EXPECT_TRUE (processor.buildSnapshot().env1Loop);
    EXPECT_TRUE (processor.buildSnapshot().lfo1TempoSync);

    auto* table = processor.apvts.getRawParameterValue ("osc1_table");
    // Just under 3 truncates to 2 rather than rounding to 3.
    table->store (2.9999f);
    EXPECT_EQ (processor.buildSnapshot().osc1Table, 2);
}
