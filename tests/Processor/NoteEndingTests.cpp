// How notes end: note-offs, the pedal, all-notes-off and all-sound-off against the settings that keep notes
// sounding; a host's re-prepare and reset; the tail the host is told.
#include "ProcessorFixture.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
// Blocks of 1 ms, so an ending can follow a note-on while that note still waits for a stolen voice (3 ms).
constexpr int millisecondBlock = 48;

class NoteEndingTests : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        prepare (48000.0, millisecondBlock);
        plainSine();
        setParam ("env2_release", 0.2f);
    }

    void send (const std::vector<juce::MidiMessage>& messages)
    {
        juce::MidiBuffer midi;
        for (const auto& message : messages)
            midi.addEvent (message, 0);
        buffer.setSize (2, blockSize, false, false, true);
        processor.processBlock (buffer, midi);
    }

    // Renders until no voice sounds, at most `limitSeconds`; returns the seconds it took, or infinity.
    double secondsUntilFree (double limitSeconds = 20.0)
    {
        for (int n = 0; n * blockSize < limitSeconds * sampleRate; ++n)
        {
            if (activeVoices() == 0)
                return n * blockSize / sampleRate;
            block();
        }
        return std::numeric_limits<double>::infinity();
    }
};

// A setting that keeps notes sounding, and the notes it strikes: `held` first, then `last` a little later, with
// the ending's first messages in the same block or 1 ms later.
struct Sustaining
{
    const char* name;
    float loop, poly, glideMode, glideSeconds;
    std::vector<int> held;
    int last;
    bool endingOneBlockLater;
};

enum class Ending { noteOff, pedal, allNotesOff, allSoundOff, sameKeyAgain };

// The ending's messages, step by step, 0.3 s apart.
std::vector<std::vector<juce::MidiMessage>> stepsOf (Ending ending, const std::vector<int>& keys)
{
    const auto cc = [] (int controller, int value) { return juce::MidiMessage::controllerEvent (1, controller, value); };
    const auto each = [&keys] (bool on) {
        std::vector<juce::MidiMessage> messages;
        for (const int key : keys)
            messages.push_back (on ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, key));
        return messages;
    };
    auto pedalDownAndOff = each (false);
    pedalDownAndOff.insert (pedalDownAndOff.begin(), cc (64, 127));
    switch (ending)
    {
        case Ending::noteOff: return { each (false) };
        case Ending::pedal: return { pedalDownAndOff, { cc (64, 0) } };
        case Ending::allNotesOff: return { { cc (123, 0) } };
        case Ending::allSoundOff: return { { cc (120, 0) } };
        case Ending::sameKeyAgain: return { each (false), each (true), each (false) };
    }
    return {};
}

const char* nameOf (Ending e)
{
    switch (e)
    {
        case Ending::noteOff: return "note-off";
        case Ending::pedal: return "pedal";
        case Ending::allNotesOff: return "all notes off";
        case Ending::allSoundOff: return "all sound off";
        case Ending::sameKeyAgain: return "same key again";
    }
    return "?";
}
} // namespace

// A looping amplitude envelope keeps a released note sounding until all-notes-off, all-sound-off or the next
// note-off of its key; every other setting frees its voices within the release once the ending is complete.
TEST_F (NoteEndingTests, EveryEndingFreesTheVoicesOfEverySustainingSetting)
{
    const Sustaining settings[] {
        { "ENV 2 loop", 1.0f, 8.0f, 1.0f, 0.0f, {}, 60, false },
        { "a ninth note waits for a stolen voice", 0.0f, 8.0f, 1.0f, 0.0f, { 48, 50, 52, 53, 55, 57, 59, 60 }, 62, true },
        { "mono, second note in the ending's block", 0.0f, 1.0f, 1.0f, 0.0f, { 60 }, 64, false },
        { "mono legato glide", 0.0f, 1.0f, 1.0f, 0.3f, { 60 }, 67, false },
        { "glide always", 0.0f, 8.0f, 0.0f, 0.5f, { 48, 55 }, 60, false },
    };
    const double release = 0.2;

    for (const auto& setting : settings)
        for (const auto ending : { Ending::noteOff, Ending::pedal, Ending::allNotesOff, Ending::allSoundOff, Ending::sameKeyAgain })
        {
            SCOPED_TRACE (testing::Message() << setting.name << ", " << nameOf (ending));
            processor.reset();
            setParam ("env2_loop", setting.loop);
            setParam ("voice_poly", setting.poly);
            setParam ("voice_glide_mode", setting.glideMode);
            setParam ("voice_glide", setting.glideSeconds);
            block();
            ASSERT_EQ (activeVoices(), 0);

            if (! setting.held.empty())
            {
                std::vector<juce::MidiMessage> strike;
                for (const int key : setting.held)
                    strike.push_back (on (key));
                send (strike);
                play (0.1);
            }

            auto keys = setting.held;
            keys.push_back (setting.last);
            auto steps = stepsOf (ending, keys);
            std::vector<juce::MidiMessage> first { on (setting.last) };
            if (! setting.endingOneBlockLater)
                first.insert (first.end(), steps.front().begin(), steps.front().end());
            send (first);
            if (setting.endingOneBlockLater)
                send (steps.front());
            for (size_t step = 1; step < steps.size(); ++step)
            {
                play (0.3);
                send (steps[step]);
            }

            const bool endsTheLoop = ending == Ending::allNotesOff || ending == Ending::allSoundOff;
            if (setting.loop > 0.5f && ! endsTheLoop)
            {
                play (2.0);
                EXPECT_EQ (activeVoices(), 1) << "the looping note sounds on (after the same key again: the new one only)";
                EXPECT_GT (tailRms (play (0.1), 0.1), 0.01);
                block ({ cc (123, 0) });
            }
            const double limit = ending == Ending::allSoundOff ? 0.005 : release + 0.02;
            EXPECT_LE (secondsUntilFree(), limit);
        }
}

// All sound off falls silent within the fade, without a step larger than the signal's own, and takes the echoes
// and the reverb with it; all notes off leaves the releases and the tails to ring.
TEST_F (NoteEndingTests, AllSoundOffFadesOutWithoutAClickAndClearsTheEffectsWhileAllNotesOffRingsOn)
{
    setParam ("env2_release", 2.0f);
    setParam ("fx3_param3", 0.5f);
    setParam ("fx3_param2", 0.7f);
    setParam ("fx4_param4", 0.5f);
    const auto largestStep = [] (const std::vector<float>& x, size_t from, size_t to) {
        double step = 0.0;
        for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
            step = std::max (step, static_cast<double> (std::abs (x[i] - x[i - 1])));
        return step;
    };

    for (const int controller : { 120, 123 })
    {
        SCOPED_TRACE (controller);
        processor.reset();
        const auto held = play (0.6, { on (57), on (64) });
        const double heldLevel = tailRms (held, 0.1);
        const double heldStep = largestStep (held, held.size() - 4800, held.size());
        ASSERT_GT (heldLevel, 0.01);

        const auto after = play (0.05, { cc (controller, 0) });
        const auto fadeEnd = static_cast<size_t> (SoundOffFade::fadeSeconds * sampleRate) + 1;
        if (controller == 120)
        {
            EXPECT_LE (largestStep (after, 0, fadeEnd + 48), 1.5 * heldStep);
            EXPECT_EQ (signal_measure::peak (after.data() + fadeEnd, static_cast<int> (after.size() - fadeEnd)), 0.0)
                << "silent from the end of the fade";
            EXPECT_EQ (signal_measure::peak (play (2.0)), 0.0) << "no echo and no reverb after it";
        }
        else
        {
            EXPECT_GT (tailRms (after, 0.01), 0.3 * heldLevel) << "the releases ring on";
            EXPECT_GT (tailRms (play (2.5), 0.1), 1.0e-4) << "and so do the echoes";
        }
    }
}

// A new rate or block size while notes sound ends them; nothing plays on at a pitch it was never given, and the
// next notes play at theirs.
TEST_F (NoteEndingTests, PrepareEndsTheSoundingNotesAndTheNextOnesPlayAtTheirPitch)
{
    play (0.3, { on (36), on (48) });
    ASSERT_EQ (activeVoices(), 2);

    prepare (44100.0, 256);
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_EQ (signal_measure::peak (play (0.3)), 0.0);

    block ({ off (36), off (48), on (45) });
    const auto out = play (0.6);
    EXPECT_NEAR (signal_measure::frequencyByZeroCrossings (out.data() + 4410, static_cast<int> (out.size()) - 4410, sampleRate),
                 110.0, 0.2);
}

// What a host's reset leaves: no voice, no echo, no reverb; the next note sounds as from a fresh start.
TEST_F (NoteEndingTests, ResetEndsEveryVoiceAndClearsTheEffects)
{
    setParam ("env2_release", 5.0f);
    setParam ("fx2_param3", 0.5f);
    setParam ("fx3_param3", 0.5f);
    setParam ("fx3_param2", 0.9f);
    setParam ("fx4_param4", 0.5f);
    play (0.5, { on (60), on (67) });
    block ({ off (60), off (67) });

    processor.reset();
    EXPECT_EQ (signal_measure::peak (play (3.0)), 0.0);
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_GT (signal_measure::peak (play (0.2, { on (72) })), 0.01);
}

// The reported tail against the decay after the last note-off, measured down to the tail's floor.
using TailLengthTests = ProcessorFixture;

TEST_F (TailLengthTests, CoversWhatTheSettingsRingFor)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
    };
    const std::vector<Case> cases {
        { "dry, release 1.5 s", { { "env2_release", 1.5f }, { "fx2_param3", 0.0f }, { "fx3_param3", 0.0f }, { "fx4_param4", 0.0f } } },
        { "the default patch", {} },
        { "reverb size 1, fully wet", { { "fx4_param1", 1.0f }, { "fx4_param4", 1.0f } } },
        { "third macro opens the reverb", { { "fx4_param4", 0.0f }, { "macro3", 1.0f }, { "fx3_param3", 0.0f } } },
        { "delay 300 ms, feedback 0.8", { { "fx3_param1", 300.0f }, { "fx3_param2", 0.8f }, { "fx3_param3", 0.5f }, { "fx4_param4", 0.0f } } },
        { "delay synced to 2 beats at 120 bpm", { { "fx3_sync", 1.0f }, { "fx3_param1", 2000.0f }, { "fx3_param2", 0.5f }, { "fx4_param4", 0.0f } } },
        { "delay feedback at its top, 1 ms", { { "fx3_param1", 1.0f }, { "fx3_param2", 1.0f }, { "fx3_param3", 1.0f }, { "fx4_param4", 0.0f } } },
        { "flanger depth 1", { { "fx2_type", 2.0f }, { "fx2_param2", 1.0f }, { "fx2_param3", 1.0f }, { "fx3_param3", 0.0f }, { "fx4_param4", 0.0f } } },
        { "phaser depth 1", { { "fx2_type", 3.0f }, { "fx2_param2", 1.0f }, { "fx2_param3", 1.0f }, { "fx3_param3", 0.0f }, { "fx4_param4", 0.0f } } },
        { "distortion tone 20 Hz", { { "fx1_param1", 1.0f }, { "fx1_param2", 20.0f }, { "fx1_param3", 1.0f }, { "fx2_param3", 0.0f }, { "fx3_param3", 0.0f }, { "fx4_param4", 0.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OstrelWaveAudioProcessor fresh;
        fresh.prepareToPlay (sampleRate, blockSize);
        for (const auto& [id, value] : c.settings)
        {
            auto* parameter = fresh.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        const double reported = fresh.getTailLengthSeconds();
        ASSERT_TRUE (std::isfinite (reported));

        juce::MidiBuffer midi;
        midi.addEvent (on (60), 0);
        const auto blocksFor = [this] (double seconds) { return static_cast<int> (seconds * sampleRate / blockSize) + 1; };
        for (int b = 0; b < blocksFor (0.3); ++b)
        {
            fresh.processBlock (buffer, midi);
            midi.clear();
        }
        const float heldPeak = buffer.getMagnitude (0, blockSize);
        midi.addEvent (off (60), 0);
        int lastLoud = -1;
        const int total = blocksFor (reported + 1.0);
        for (int b = 0; b < total; ++b)
        {
            fresh.processBlock (buffer, midi);
            midi.clear();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (std::abs (buffer.getSample (ch, i)) > 1.0e-5f * heldPeak)
                        lastLoud = b * blockSize + i;
        }
        const double measured = lastLoud / sampleRate;
        EXPECT_GE (reported, measured);
        EXPECT_LE (reported, 2.0 * measured + 1.0) << "measured " << measured;
    }
}

TEST_F (TailLengthTests, IsInfiniteForSettingsThatRingForever)
{
    EXPECT_TRUE (std::isfinite (processor.getTailLengthSeconds()));
    setParam ("env2_loop", 1.0f);
    EXPECT_EQ (processor.getTailLengthSeconds(), std::numeric_limits<double>::infinity()) << "a looping amplitude envelope";
    setParam ("env2_loop", 0.0f);
    setParam ("fx3_param2", 1.0f);
    EXPECT_EQ (processor.getTailLengthSeconds(), std::numeric_limits<double>::infinity()) << "delay feedback at its top";
    setParam ("fx3_param3", 0.0f);
    EXPECT_TRUE (std::isfinite (processor.getTailLengthSeconds())) << "the same delay, not heard";
}
