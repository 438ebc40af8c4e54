// MIDI learn and the table of learned mappings, driven through processBlock as a controller would.
#include "ProcessorFixture.h"

#include <thread>

using MidiLearnTests = ProcessorFixture;

// Learn mode plus a waiting target turns the first controller message into a mapping, and that
// same message's value is applied at once: 127 is the top of the cutoff range (20000 Hz) and 0 its
// bottom (20 Hz).
TEST_F (MidiLearnTests, LearningMapsTheControllerAndMovesTheParameterInTheSameBlock)
{
    processor.setMidiLearnActive (true);
    ASSERT_TRUE (processor.midiLearnTarget.set ("filter_cutoff"));

    block ({ cc (74, 127) });
    EXPECT_EQ (processor.midiMappings.getMapping (74), "filter_cutoff");
    // Learning consumes the target, so a later controller would not be learned unless a new target
    // is set.
    EXPECT_FALSE (processor.midiLearnTarget.isWaiting());
    EXPECT_FLOAT_EQ (param ("filter_cutoff"), 20000.0f);

    block ({ cc (74, 0) });
    EXPECT_FLOAT_EQ (param ("filter_cutoff"), 20.0f);
    EXPECT_TRUE (processor.midiLearnActive.load()) << "learn mode stays on";
}

// The controller value is normalised as value / 127 and passed through the parameter's skew, not
// spread linearly: 64 gives 0.504, and 0.504 to the 4th power is 0.0645, so the cutoff lands near
// 20 + 19980 x 0.0645 = 1308.5 Hz rather than about 10080 Hz.
TEST_F (MidiLearnTests, ControllerValuesFollowTheParameterSkew)
{
    processor.midiMappings.setMapping (74, "filter_cutoff");
    block ({ cc (74, 64) });
    const float normalised = 64.0f / 127.0f;
    EXPECT_NEAR (param ("filter_cutoff"), 20.0f + 19980.0f * std::pow (normalised, 4.0f), 0.05f);
}

TEST_F (MidiLearnTests, WithoutATargetOnlyExistingMappingsApply)
{
    processor.setMidiLearnActive (true);
    // Learn mode with no target creates no mapping for controller 74.
    block ({ cc (74, 127) });
    EXPECT_TRUE (processor.midiMappings.getMapping (74).isEmpty());

    processor.midiMappings.setMapping (74, "osc_mix");
    block ({ cc (74, 0) });
    EXPECT_FLOAT_EQ (param ("osc_mix"), 0.0f);
}

TEST_F (MidiLearnTests, LearningAgainReplacesTheMapping)
{
    processor.setMidiLearnActive (true);
    processor.midiLearnTarget.set ("filter_cutoff");
    block ({ cc (74, 0) });
    processor.midiLearnTarget.set ("osc_mix");
    // Controller 74 is learned again for osc_mix; its 127 must then leave the cutoff at the 20 Hz
    // set by the first block.
    block ({ cc (74, 127) });

    EXPECT_EQ (processor.midiMappings.getMapping (74), "osc_mix");
    EXPECT_FLOAT_EQ (param ("osc_mix"), 1.0f);
    EXPECT_FLOAT_EQ (param ("filter_cutoff"), 20.0f) << "cutoff no longer follows controller 74";
}

TEST_F (MidiLearnTests, SeveralControllersCanDriveOneParameter)
{
    processor.setMidiLearnActive (true);
    processor.midiLearnTarget.set ("osc1_pan");
    block ({ cc (10, 0) });
    // The target is set again because the first learn consumed it; the second controller is added
    // beside the first rather than replacing it.
    processor.midiLearnTarget.set ("osc1_pan");
    block ({ cc (11, 127) });

    // 127 on controller 11 drives the pan to its top (1.0), then 0 on controller 10 drives it to
    // its bottom (-1.0).
    EXPECT_FLOAT_EQ (param ("osc1_pan"), 1.0f);
    block ({ cc (10, 0) });
    EXPECT_FLOAT_EQ (param ("osc1_pan"), -1.0f);
}

TEST_F (MidiLearnTests, PedalAndModWheelKeepTheirOwnMeaningWhenLearned)
{
    processor.setMidiLearnActive (true);
    processor.midiLearnTarget.set ("noise_level");
    // Controller 64 is both learned and still read as the sustain pedal, so the note stays
    // unreleased after its note-off.
    block ({ on (60), cc (64, 127) });
    EXPECT_FLOAT_EQ (param ("noise_level"), 1.0f);
    block ({ off (60) });
    EXPECT_GT (processor.getVoiceManager().getNumActiveVoices(), 0);
    EXPECT_FALSE (processor.getVoiceManager().getVoice (0).released) << "the pedal still holds the note";

    processor.midiLearnTarget.set ("osc_mix");
    block ({ cc (1, 127) });
    EXPECT_FLOAT_EQ (param ("osc_mix"), 1.0f);
    // The mod wheel keeps its own value beside the learned parameter.
    EXPECT_FLOAT_EQ (processor.getModWheel(), 1.0f);
}

TEST_F (MidiLearnTests, SwitchingLearnOffDropsTheWaitingTarget)
{
    processor.setMidiLearnActive (true);
    processor.midiLearnTarget.set ("osc_mix");
    processor.setMidiLearnActive (false);
    // Switching learn back on does not bring back a target dropped by switching it off.
    processor.setMidiLearnActive (true);
    block ({ cc (20, 127) });
    EXPECT_TRUE (processor.midiMappings.getMapping (20).isEmpty());
}

TEST_F (MidiLearnTests, TargetsMustNameAParameter)
{
    ASSERT_TRUE (processor.midiLearnTarget.set ("osc_mix"));
    EXPECT_FALSE (processor.midiLearnTarget.set ("no_such_parameter"));
    EXPECT_FALSE (processor.midiLearnTarget.set (""));
    EXPECT_EQ (processor.midiLearnTarget.get(), "osc_mix") << "a refused target leaves the waiting one";
}

TEST_F (MidiLearnTests, AnUnknownMappingDoesNothingAndIsKept)
{
    processor.midiMappings.setMapping (30, "from_a_newer_version");
    // The whole parameter state is captured so that any change caused by the unresolvable mapping
    // would show.
    const auto before = processor.apvts.copyState().createXml()->toString();
    block ({ cc (30, 127) });
    EXPECT_EQ (processor.apvts.copyState().createXml()->toString(), before);
    EXPECT_EQ (processor.midiMappings.getMapping (30), "from_a_newer_version");
}

// The audio thread assigns and reads entries while the message thread restores and reads them: every read
// must be one of the values written, never a mix or a freed string.
TEST (MidiMappingTableRace, ReadersSeeWholeEntries)
{
    OstrelWaveAudioProcessor processor;
    auto& table = processor.midiMappings;
    const int cutoff = processor.apvts.getParameter ("filter_cutoff")->getParameterIndex();
    const int mix = processor.apvts.getParameter ("osc_mix")->getParameterIndex();

    std::atomic<bool> stop { false };
    std::atomic<int> badReads { 0 };
    std::thread audio ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            // Controllers cycle through all 128; odd passes map to the cutoff's index and even
            // ones to osc_mix's.
            table.assign (i % 128, (i & 1) != 0 ? cutoff : mix);
            // A different controller is read than the one just written; -1 stands for no mapping.
            const int seen = table.getParameterIndex ((i * 7) % 128);
            if (seen != -1 && seen != cutoff && seen != mix)
                ++badReads;
        }
    });

    const juce::StringArray allowed { "", "filter_cutoff", "osc_mix", "unknown_id_with_a_long_enough_name_to_allocate" };
    for (int round = 0; round < 20000; ++round)
    {
        const int controller = round % 128;
        // Each round cycles through clearing the entry, the two known ids and an id that names no
        // parameter.
        table.setMapping (controller, allowed[round % 4]);
        // Any read outside the four written strings counts as bad.
        if (! allowed.contains (table.getMapping ((controller * 13) % 128)))
            ++badReads;
    }
    // The audio thread is stopped and joined before the count is read, so its last increments are
    // included.
    stop.store (true);
    audio.join();
    EXPECT_EQ (badReads.load(), 0);
}
