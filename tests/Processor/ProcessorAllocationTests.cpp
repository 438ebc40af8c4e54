// The audio thread allocates nothing, makes no system call and takes no lock but the framework's listener locks
// in processBlock, whatever the block carries, with the editor closed and with it open on the screen. The blocks
// run on a thread of their own, as a host's audio thread, while this (the message) thread dispatches messages.
#include "ProcessorFixture.h"
#include "UI/EditorFixture.h"
#include "common/AllocationCounter.h"

#include <functional>
#include <set>

namespace
{
class TempoPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (133.0);
        info.setIsPlaying (true);
        return info;
    }
};

enum class Window { closed, open };

// What one block cost the audio thread.
struct BlockCost
{
    std::int64_t allocations = 0, locks = 0, systemCalls = 0;
    std::vector<const void*> mutexes;
};

// Counts nothing: a listener whose adding and removing shows which mutexes guard each listener list.
struct ListenerProbe : juce::AudioProcessorParameter::Listener,
                       juce::AudioProcessorListener,
                       juce::AudioProcessorValueTreeState::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void parameterChanged (const juce::String&, float) override {}
};

void addMutexes (std::set<const void*>& into, const ScopedAllocationCounter& counter)
{
    for (size_t i = 0; i < counter.getNumMutexes(); ++i)
        into.insert (counter.getMutex (i));
}
} // namespace

class ProcessorAllocationTests : public ProcessorFixture, public ::testing::WithParamInterface<Window>
{
protected:
    void SetUp() override
    {
        prepare (48000.0, 256);
        processor.setPlayHead (&playHead);
        setParam ("fx3_sync", 1.0f);
        setParam ("voice_poly", 4.0f);
        midi.ensureSize (4096);
        collectListenerLocks();
        if (GetParam() == Window::open)
            openEditor();
    }

    void TearDown() override
    {
        desktop.reset();
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
        processor.setPlayHead (nullptr);
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<OstrelWaveAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        desktop = std::make_unique<ui_test::Desktop> (*editor);
    }

    // The mutexes that guard the framework's listener lists (each parameter's, the processor's, the tree's), found
    // by adding and removing a listener: other threads hold them only while they add or remove one.
    void collectListenerLocks()
    {
        ListenerProbe probe;
        const auto watch = [this] (const std::function<void()>& addAndRemove) {
            ScopedAllocationCounter counter;
            addAndRemove();
            addMutexes (listenerLocks, counter);
        };
        for (auto* parameter : processor.getParameters())
        {
            watch ([&] { parameter->addListener (&probe); parameter->removeListener (&probe); });
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                watch ([&] {
                    processor.apvts.addParameterListener (ranged->paramID, &probe);
                    processor.apvts.removeParameterListener (ranged->paramID, &probe);
                });
        }
        watch ([&] { processor.addListener (&probe); processor.removeListener (&probe); });
    }

    // Runs `numBlocks` blocks on an audio thread; `fill` puts block b's MIDI in the buffer (uncounted) and returns
    // its length. Meanwhile this thread runs the message loop, so the editor's timers and repaints run beside it.
    std::vector<BlockCost> runBlocks (int numBlocks, const std::function<int (int, juce::MidiBuffer&)>& fill)
    {
        std::vector<BlockCost> costs (static_cast<size_t> (numBlocks));
        for (auto& cost : costs)
            cost.mutexes.reserve (ScopedAllocationCounter::maxRecordedMutexes);
        ui_test::runOnAudioThread ([&] {
            for (int b = 0; b < numBlocks; ++b)
            {
                midi.clear();
                const int numSamples = fill (b, midi);
                buffer.setSize (2, numSamples, false, false, true);
                auto& cost = costs[static_cast<size_t> (b)];
                {
                    ScopedAllocationCounter counter;
                    processor.processBlock (buffer, midi);
                    cost.allocations = counter.getAllocations();
                    cost.locks = counter.getLocks();
                    cost.systemCalls = counter.getSystemCalls();
                    for (size_t i = 0; i < counter.getNumMutexes(); ++i)
                        cost.mutexes.push_back (counter.getMutex (i));
                }
            }
        });
        return costs;
    }

    // Every block allocated nothing, made no system call and locked only listener locks (or none at all).
    void expectRealtimeSafe (const std::vector<BlockCost>& costs, bool mayTakeListenerLocks)
    {
        for (size_t b = 0; b < costs.size(); ++b)
        {
            const auto& cost = costs[b];
            ASSERT_EQ (cost.allocations, 0) << "block " << b;
            ASSERT_EQ (cost.systemCalls, 0) << "block " << b;
            if (! mayTakeListenerLocks)
                ASSERT_EQ (cost.locks, 0) << "block " << b;
            for (const auto* mutex : cost.mutexes)
                ASSERT_EQ (listenerLocks.count (mutex), 1u) << "block " << b << " locked a mutex no listener list owns";
        }
    }

    TempoPlayHead playHead;
    juce::MidiBuffer midi;
    std::set<const void*> listenerLocks;
    std::unique_ptr<OstrelWaveAudioProcessorEditor> editor;
    std::unique_ptr<ui_test::Desktop> desktop;
};

TEST_P (ProcessorAllocationTests, BusyBlocksAllocateNothingAndTakeNoLock)
{
    juce::AudioBuffer<float> large (2, 1000);
    buffer.makeCopyOf (large); // room for a block longer than prepared, so the buffer never grows in the loop
    processor.autoPlayEnabled.store (true);
    processor.setMidiLearnActive (true); // learn mode on, but nothing waits

    const juce::uint8 sysex[] { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
    const auto costs = runBlocks (400, [&] (int b, juce::MidiBuffer& m) {
        // Chords beyond the polyphony limit (steals), the pedal collecting note-offs, wheel, pressure, sysex, all
        // notes off, all sound off and a host's reset.
        for (int n = 0; n < 6; ++n)
            m.addEvent (on (36 + (b * 5 + n * 7) % 60), 0);
        m.addEvent (cc (64, (b / 8) % 2 == 0 ? 127 : 0), 0);
        for (int n = 0; n < 6; ++n)
            m.addEvent (off (36 + ((b - 3) * 5 + n * 7) % 60), 0);
        m.addEvent (juce::MidiMessage::pitchWheel (1, (b * 397) % 16384), 0);
        m.addEvent (juce::MidiMessage::channelPressureChange (1, b % 128), 0);
        m.addEvent (cc (1, b % 128), 0);
        m.addEvent (sysex, 6, 0);
        if (b % 50 == 49)
            m.addEvent (cc (123, 0), 0);
        if (b % 60 == 59)
            m.addEvent (cc (120, 0), 0); // clears the effects
        if (b % 90 == 89)
            processor.reset(); // carried out by the next block
        if (b % 70 == 69)
            processor.allNotesOffRequested.store (true);
        return b % 40 == 0 ? 1000 : 256;
    });
    expectRealtimeSafe (costs, false);
}

TEST_P (ProcessorAllocationTests, MappedControllersAreRealtimeSafe)
{
    processor.midiMappings.setMapping (74, "filter_cutoff");
    processor.midiMappings.setMapping (7, "master_volume");
    processor.midiMappings.setMapping (9, "filter_type"); // a menu's parameter
    processor.midiMappings.setMapping (20, "no_such_parameter");
    const auto costs = runBlocks (200, [&] (int b, juce::MidiBuffer& m) {
        m.addEvent (on (48 + b % 24), 0);
        m.addEvent (cc (74, b % 128), 0);
        m.addEvent (cc (7, 127 - b % 128), 0);
        m.addEvent (cc (9, (b * 13) % 128), 0);
        m.addEvent (cc (20, b % 128), 0);
        return 256;
    });
    expectRealtimeSafe (costs, true);
}

// Each block assigns a controller to the waiting parameter and moves that parameter in the same block.
TEST_P (ProcessorAllocationTests, LearnAssignmentsAreRealtimeSafe)
{
    processor.setMidiLearnActive (true);
    const char* const targets[] { "osc_mix", "filter_res", "lfo1_rate", "fx1_type" };
    const auto costs = runBlocks (100, [&] (int b, juce::MidiBuffer& m) {
        processor.midiLearnTarget.set (targets[b % 4]);
        m.addEvent (cc (21 + b % 40, (b * 7) % 128), 0);
        return 256;
    });
    expectRealtimeSafe (costs, true);
    EXPECT_EQ (processor.midiMappings.getMapping (21 + 99 % 40), targets[99 % 4]);
    EXPECT_FALSE (processor.midiLearnTarget.isWaiting());
}

INSTANTIATE_TEST_SUITE_P (Editor, ProcessorAllocationTests, ::testing::Values (Window::closed, Window::open),
                          [] (const ::testing::TestParamInfo<Window>& info) {
                              return info.param == Window::open ? "Open" : "Closed";
                          });
