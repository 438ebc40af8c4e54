// The audio thread allocates nothing in processBlock, whatever the block carries, except a learn assignment.
#include "ProcessorFixture.h"
#include "common/AllocationCounter.h"

namespace
{
class TempoPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (133.0);
        return info;
    }
};
} // namespace

class ProcessorAllocationTests : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        prepare (48000.0, 256);
        processor.setPlayHead (&playHead);
        setParam ("fx3_sync", 1.0f);
        setParam ("voice_poly", 4.0f);
        midi.ensureSize (4096);
    }

    void TearDown() override { processor.setPlayHead (nullptr); }

    // Runs one block and returns (allocations, locks) made inside processBlock.
    std::pair<std::int64_t, std::int64_t> countedBlock (int numSamples = 256)
    {
        buffer.setSize (2, numSamples, false, false, true);
        ScopedAllocationCounter counter;
        processor.processBlock (buffer, midi);
        return { counter.getAllocations(), counter.getLocks() };
    }

    TempoPlayHead playHead;
    juce::MidiBuffer midi;
};

TEST_F (ProcessorAllocationTests, BusyBlocksAllocateNothingAndTakeNoLock)
{
    juce::AudioBuffer<float> large (2, 1000);
    buffer.makeCopyOf (large); // room for a block longer than prepared, so the buffer never grows in the loop
    processor.autoPlayEnabled.store (true);
    processor.setMidiLearnActive (true); // learn mode on, but nothing waits

    const juce::uint8 sysex[] { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
    for (int b = 0; b < 400; ++b)
    {
        midi.clear();
        // Chords beyond the polyphony limit (steals), the pedal collecting note-offs, wheel, pressure, sysex, all
        // notes off, all sound off and a host's reset.
        for (int n = 0; n < 6; ++n)
            midi.addEvent (on (36 + (b * 5 + n * 7) % 60), 0);
        midi.addEvent (cc (64, (b / 8) % 2 == 0 ? 127 : 0), 0);
        for (int n = 0; n < 6; ++n)
            midi.addEvent (off (36 + ((b - 3) * 5 + n * 7) % 60), 0);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 397) % 16384), 0);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, b % 128), 0);
        midi.addEvent (cc (1, b % 128), 0);
        midi.addEvent (sysex, 6, 0);
        if (b % 50 == 49)
            midi.addEvent (cc (123, 0), 0);
        if (b % 60 == 59)
            midi.addEvent (cc (120, 0), 0); // clears the effects
        if (b % 90 == 89)
            processor.reset(); // carried out by the next block
        if (b % 70 == 69)
            processor.allNotesOffRequested.store (true);

        const auto [allocations, locks] = countedBlock (b % 40 == 0 ? 1000 : 256);
        ASSERT_EQ (allocations, 0) << "block " << b;
        ASSERT_EQ (locks, 0) << "block " << b;
    }
}

// The framework's parameter notification takes its own listener lock, so only allocations are counted here.
TEST_F (ProcessorAllocationTests, MappedControllersAllocateNothing)
{
    processor.midiMappings.setMapping (74, "filter_cutoff");
    processor.midiMappings.setMapping (7, "master_volume");
    processor.midiMappings.setMapping (20, "no_such_parameter");
    for (int b = 0; b < 200; ++b)
    {
        midi.clear();
        midi.addEvent (on (48 + b % 24), 0);
        midi.addEvent (cc (74, b % 128), 0);
        midi.addEvent (cc (7, 127 - b % 128), 0);
        midi.addEvent (cc (20, b % 128), 0);
        ASSERT_EQ (countedBlock().first, 0) << "block " << b;
    }
}

TEST_F (ProcessorAllocationTests, OnlyTheLearnAssignmentMayAllocate)
{
    processor.setMidiLearnActive (true);
    processor.midiLearnTarget.set ("osc_mix");
    midi.clear();
    midi.addEvent (cc (21, 64), 0);
    countedBlock(); // assigns: copies nothing, posts the repaint
    EXPECT_EQ (processor.midiMappings.getMapping (21), "osc_mix");

    midi.clear();
    midi.addEvent (cc (21, 10), 0);
    EXPECT_EQ (countedBlock().first, 0) << "the mapping, once made, costs nothing";
}
