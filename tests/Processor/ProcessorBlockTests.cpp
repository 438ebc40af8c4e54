// The block road: MIDI rules, tempo, master gain, odd buffers, and the settings pushed into engine and effects.
#include "ProcessorFixture.h"

#include <cmath>
#include <optional>

namespace
{
// A play head that reports whatever tempo a test gives it (or none).
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    // Left empty, the reported position carries no tempo at all, which is not the same as
    // reporting a bad one.
    std::optional<double> bpm;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        // The tempo is set only when one is given, so an empty optional leaves the PositionInfo
        // without a bpm.
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
};

// Index of the first sample louder than the threshold, or -1.
int onsetOf (const std::vector<float>& x, float threshold = 1.0e-3f)
{
    // Scans from the start and stops at the first sample whose magnitude exceeds the threshold.
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return static_cast<int> (i);
    return -1;
}
} // namespace

using ProcessorBlockTests = ProcessorFixture;

// Both notes end in the same block: 60 by a note-on with velocity 0 and 62 by a true note-off.
TEST_F (ProcessorBlockTests, NoteOnWithVelocityZeroReleasesLikeNoteOff)
{
    block ({ on (60), on (62) });
    ASSERT_TRUE (holds (60));
    block ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), off (62) });
    EXPECT_FALSE (holds (60));
    EXPECT_FALSE (holds (62));
}

// Note 69 is A at 440 Hz. Wheel 0 with a range of 12 bends a full octave down to 220 Hz, and wheel
// 8192 is the centre, leaving 440 Hz. Wheel 16383 is 8191/8192 of the way up, so with a range of 2
// it gives 440 · 2^(2·8191/8192/12).
TEST_F (ProcessorBlockTests, PitchWheelBendsNewNotesByTheRangeReadInTheSameBlock)
{
    struct Case { int range, wheel; double expectedHz; };
    for (const auto& c : { Case { 12, 0, 220.0 }, Case { 12, 8192, 440.0 }, Case { 2, 16383, 440.0 * std::pow (2.0, 2.0 * 8191.0 / 8192.0 / 12.0) } })
    {
        // A new processor for each case, so no bend, range or voice carries over from the case
        // before; it renders into the fixture's 512-sample buffer.
        OstrelWaveAudioProcessor fresh;
        fresh.prepareToPlay (sampleRate, blockSize);
        auto* range = fresh.apvts.getParameter ("voice_pitch_bend");
        range->setValueNotifyingHost (range->convertTo0to1 (static_cast<float> (c.range)));
        // Oscillator 2 and every effect mix go to zero, so the zero-crossing count sees oscillator
        // 1 alone.
        for (const char* id : { "osc2_level", "fx1_param3", "fx2_param3", "fx3_param3", "fx4_param4" })
            fresh.apvts.getParameter (id)->setValueNotifyingHost (0.0f);

        std::vector<float> out;
        juce::MidiBuffer midi;
        // The wheel comes before the note-on at the same position, so the bend is already in place
        // when the note starts.
        midi.addEvent (juce::MidiMessage::pitchWheel (1, c.wheel), 0);
        midi.addEvent (on (69), 0);
        // 60 blocks of 512 samples make 30720 samples, 0.64 s at 48 kHz.
        for (int b = 0; b < 60; ++b)
        {
            fresh.processBlock (buffer, midi);
            midi.clear();
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        // The first 4800 samples (0.1 s) are skipped so the note's attack does not skew the
        // crossing count.
        const double hz = signal_measure::frequencyByZeroCrossings (out.data() + 4800, static_cast<int> (out.size()) - 4800, sampleRate);
        // A tolerance of 0.3 % of the expected frequency, about 5 cents.
        EXPECT_NEAR (hz, c.expectedHz, c.expectedHz * 0.003) << "range " << c.range << ", wheel " << c.wheel;
    }
}

TEST_F (ProcessorBlockTests, SustainPedalIsDownFrom64AndStillReachesTheMappings)
{
    block ({ on (60) });
    // The pedal goes down at exactly 64 before the note-off, so the note must stay held.
    block ({ cc (64, 64), off (60) });
    EXPECT_TRUE (holds (60)) << "64 holds";
    block ({ cc (64, 63) });
    EXPECT_FALSE (holds (60)) << "63 releases";

    // With CC 64 mapped, the same message that works the pedal must also set the parameter: 127
    // moves noise_level to 1.
    processor.midiMappings.setMapping (64, "noise_level");
    block ({ cc (64, 127) });
    EXPECT_FLOAT_EQ (param ("noise_level"), 1.0f);
}

TEST_F (ProcessorBlockTests, ModWheelAndPressureAreStoredAsFractions)
{
    // 127 becomes 1 and 64 becomes 64/127, each value divided by 127.
    block ({ cc (1, 127), juce::MidiMessage::channelPressureChange (1, 64) });
    EXPECT_FLOAT_EQ (processor.getModWheel(), 1.0f);
    EXPECT_FLOAT_EQ (processor.getAftertouch(), 64.0f / 127.0f);

    // Once mapped, CC 1 still updates the mod wheel as well as moving osc_mix.
    processor.midiMappings.setMapping (1, "osc_mix");
    block ({ cc (1, 0) });
    EXPECT_FLOAT_EQ (processor.getModWheel(), 0.0f);
    EXPECT_FLOAT_EQ (param ("osc_mix"), 0.0f) << "a mapped mod wheel also sets its parameter";
}

// Breath (CC 2) and expression (CC 11) feed the matrix sources BREATH and MIDI CC as the mod wheel feeds its own:
// on any channel, as value / 127, and still offered to the mappings.
TEST_F (ProcessorBlockTests, BreathAndExpressionAreStoredAsFractionsForTheMatrix)
{
    // Channels 5 and 16 rather than 1, showing that the channel does not matter.
    block ({ juce::MidiMessage::controllerEvent (5, 2, 127), juce::MidiMessage::controllerEvent (16, 11, 64) });
    EXPECT_FLOAT_EQ (processor.getBreath(), 1.0f);
    EXPECT_FLOAT_EQ (processor.getExpression(), 64.0f / 127.0f);
    // The snapshot used for rendering carries the same fractions the getters report.
    const auto snapshot = processor.buildSnapshot();
    EXPECT_FLOAT_EQ (snapshot.breath, 1.0f);
    EXPECT_FLOAT_EQ (snapshot.expression, 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (processor.getModWheel(), 0.0f) << "neither is the mod wheel";

    processor.midiMappings.setMapping (11, "osc_mix");
    block ({ cc (2, 0), cc (11, 127) });
    EXPECT_FLOAT_EQ (processor.getBreath(), 0.0f);
    EXPECT_FLOAT_EQ (processor.getExpression(), 1.0f);
    EXPECT_FLOAT_EQ (param ("osc_mix"), 1.0f) << "a mapped expression pedal also sets its parameter";
}

// CC 120 and CC 123 each release the three held notes. While learn waits for filter_cutoff,
// neither controller is assigned and the target stays waiting.
TEST_F (ProcessorBlockTests, AllNotesAndAllSoundOffReleaseEverythingAndAreNeverLearned)
{
    for (int controller : { 120, 123 })
    {
        block ({ on (48), on (52), on (55) });
        processor.setMidiLearnActive (true);
        ASSERT_TRUE (processor.midiLearnTarget.set ("filter_cutoff"));

        block ({ cc (controller, 0) });
        EXPECT_EQ (processor.midiLearnTarget.get(), "filter_cutoff") << "controller " << controller;
        EXPECT_TRUE (processor.midiMappings.getMapping (controller).isEmpty());

        play (2.0); // the default release is 0.3 s
        EXPECT_EQ (activeVoices(), 0) << "controller " << controller;
        // Learn is switched off so that the next controller's pass starts from the same state.
        processor.setMidiLearnActive (false);
    }
}

TEST_F (ProcessorBlockTests, NoteOnAndOffInOneBlockReleaseBeforeTheFirstSample)
{
    block ({ on (60), off (60) });
    EXPECT_FALSE (holds (60));
    // Voice 0 holding note 60 shows that the note was started before its off in the same block
    // released it.
    EXPECT_EQ (processor.getVoiceManager().getVoice (0).note, 60) << "the note did start";
}

TEST_F (ProcessorBlockTests, MasterVolumeZeroSilencesEverything)
{
    setParam ("master_volume", 0.0f);
    const auto out = play (0.5, { on (48), on (60), on (67) });
    // The peak must be exactly 0, not merely quiet.
    EXPECT_EQ (signal_measure::peak (out), 0.0);
}

TEST_F (ProcessorBlockTests, OnlyAStereoOutputIsAccepted)
{
    using Layout = juce::AudioProcessor::BusesLayout;
    Layout stereo, mono, none;
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    none.outputBuses.add (juce::AudioChannelSet::disabled());

    // Only one stereo output bus is supported; a mono bus, a disabled bus and no bus at all are
    // refused.
    EXPECT_TRUE (processor.isBusesLayoutSupported (stereo));
    EXPECT_FALSE (processor.isBusesLayoutSupported (mono));
    EXPECT_FALSE (processor.isBusesLayoutSupported (none));
    EXPECT_FALSE (processor.isBusesLayoutSupported (Layout {}));
}

TEST_F (ProcessorBlockTests, HostTempoKeepsTheLastUsableValue)
{
    FixedPlayHead head;
    processor.setPlayHead (&head);

    block();
    // Before any tempo has been reported, the processor uses 120 bpm.
    EXPECT_EQ (processor.getHostBpm(), 120.0) << "no tempo reported yet";

    struct Case { std::optional<double> reported; double expected; };
    // The cases run in order against one processor. After 140 is taken, a missing tempo, NaN,
    // infinity, zero, a negative value and 1e12 are all refused and 140 stays. Only 87.5 replaces
    // it.
    for (const auto& c : { Case { 140.0, 140.0 }, Case { std::nullopt, 140.0 }, Case { std::nan (""), 140.0 },
                           Case { INFINITY, 140.0 }, Case { 0.0, 140.0 }, Case { -90.0, 140.0 }, Case { 1.0e12, 140.0 },
                           Case { 87.5, 87.5 } })
    {
        head.bpm = c.reported;
        block();
        EXPECT_EQ (processor.getHostBpm(), c.expected);
    }
    processor.setPlayHead (nullptr);
}

// With the delay fully wet, the first sound out is the first echo: its onset, less the dry note's, is the delay time.
TEST_F (ProcessorBlockTests, DelayTimeFollowsSyncAndTheHostTempo)
{
    FixedPlayHead head;
    processor.setPlayHead (&head);
    // Delay time 375 ms. fx4_param4 at 0 keeps the reverb from adding an earlier onset.
    setParam ("fx3_type", 0.0f); // mono
    setParam ("fx3_param1", 375.0f);
    setParam ("fx4_param4", 0.0f);

    // Flushes every sound, plays one full-velocity note for a second and returns the first audible
    // sample in seconds. At mix 0 this is the dry note's onset; at mix 1 it is the first echo's.
    const auto onsetWithMix = [this] (float mix)
    {
        setParam ("fx3_param3", mix);
        play (3.0, { cc (123, 0) }); // let every echo die out
        const auto out = play (1.0, { on (60, 127) });
        // Releases the note so the next call starts with no voice held.
        block ({ off (60) });
        return onsetOf (out) / sampleRate;
    };
    const double dryOnset = onsetWithMix (0.0f);

    struct Case { bool sync; std::optional<double> bpm; double seconds; };
    // Unsynced, the echo follows the 375 ms setting. Synced, 0.125 s at the default 120 bpm and
    // 0.25 s at 60 bpm are each a quarter of a beat.
    for (const auto& c : { Case { false, std::nullopt, 0.375 }, Case { true, std::nullopt, 0.125 }, Case { true, 60.0, 0.25 } })
    {
        head.bpm = c.bpm;
        setParam ("fx3_sync", c.sync ? 1.0f : 0.0f);
        // A tolerance of 1 ms, 48 samples at 48 kHz.
        EXPECT_NEAR (onsetWithMix (1.0f) - dryOnset, c.seconds, 0.001) << "sync " << c.sync;
    }
    processor.setPlayHead (nullptr);
}

// The third macro raises the reverb mix towards 1: with "fx4_param4" at 0 the reverb only sounds through it.
TEST_F (ProcessorBlockTests, ThirdMacroOpensTheReverb)
{
    plainSine();
    // Flushes, holds the note for 0.3 s, then releases it and measures the level of the last 0.5 s
    // of a 1.5 s rendering.
    const auto tailAfterNote = [this] (float macro3)
    {
        setParam ("macro3", macro3);
        play (3.0, { cc (123, 0) });
        play (0.3, { on (60) });
        return tailRms (play (1.5, { off (60) }), 0.5); // the voice itself is silent 1 s after its release
    };

    // With macro3 at 0 the tail is below 1e-5. At 0.4 it is above 1e-4 and at least a hundred
    // times louder.
    const double closed = tailAfterNote (0.0f), opened = tailAfterNote (0.4f);
    EXPECT_LT (closed, 1.0e-5);
    EXPECT_GT (opened, 1.0e-4);
    EXPECT_GT (opened, closed * 100.0);
}

TEST_F (ProcessorBlockTests, BlocksLongerThanPreparedAreRenderedInSlices)
{
    // Prepares for 64-sample blocks, overriding the 512 that SetUp prepared.
    prepare (48000.0, 64);
    juce::AudioBuffer<float> longBuffer (2, 1000);
    juce::MidiBuffer midi;
    // The note-on is sent only in the first block; later blocks get an empty buffer after the
    // clear.
    midi.addEvent (on (60), 0);

    double energy = 0.0;
    for (int b = 0; b < 10; ++b)
    {
        processor.processBlock (longBuffer, midi);
        midi.clear();
        ASSERT_TRUE (signal_measure::allFinite (longBuffer.getReadPointer (0), 1000));
        // Samples 900 to 999 lie beyond fourteen 64-sample slices (896 samples), so they carry
        // sound only if the whole long block is rendered.
        energy += signal_measure::rms (longBuffer.getReadPointer (0) + 900, 100);
    }
    EXPECT_GT (energy, 0.01) << "the end of every long block is rendered too";
}

TEST_F (ProcessorBlockTests, ABufferWithOneChannelIsClearedButItsEventsCount)
{
    juce::AudioBuffer<float> mono (1, blockSize);
    // Fills the one channel with 0.5, so a block that skipped the clearing would leave a non-zero
    // peak.
    for (int i = 0; i < blockSize; ++i)
        mono.setSample (0, i, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent (on (60), 0);

    processor.processBlock (mono, midi);
    EXPECT_EQ (signal_measure::peak (mono.getReadPointer (0), blockSize), 0.0);
    // Although no audio comes out, the note-on still started a voice.
    EXPECT_TRUE (holds (60));
}

TEST_F (ProcessorBlockTests, MalformedMidiIsIgnored)
{
    juce::MidiBuffer midi;
    // A note-on with only two bytes, a note-on whose data byte 200 is above 127, and a sysex; none
    // of them may start a voice.
    const juce::uint8 shortNote[] { 0x90, 60 };
    const juce::uint8 highDataByte[] { 0x90, 200, 100 };
    const juce::uint8 sysex[] { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
    midi.addEvent (shortNote, 2, 0);
    midi.addEvent (highDataByte, 3, 0);
    midi.addEvent (sysex, 6, 0);
    // Sizes the buffer to one block the same way block() does.
    buffer.setSize (2, blockSize, false, false, true);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (activeVoices(), 0);
}
