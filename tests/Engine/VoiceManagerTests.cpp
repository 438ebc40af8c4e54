#include "Engine/ModMatrix.h"
#include "Engine/VoiceManager.h"
#include "common/AllocationCounter.h"
#include "common/BuiltInTables.h"
#include "common/InputBounds.h"
#include "common/SignalMeasure.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int sineTable = 0;

double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }
int samplesFor (double seconds) { return static_cast<int> (seconds * sampleRate); }

// One sine oscillator through a wide-open filter at a flat, velocity-independent level.
SynthParamSnapshot plainSine()
{
    SynthParamSnapshot s;
    s.osc1Table = sineTable;
    s.osc2Table = sineTable;
    s.oscMix = 0.0f;
    s.filterType = 0; // LP12
    s.filterCutoff = 20000.0f;
    s.env1Depth = 0.0f;
    s.env2Attack = 0.001f;
    s.env2Sustain = 1.0f;
    s.env2VelSens = 0.0f;
    s.env2Release = 0.05f;
    return s;
}

class VoiceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = std::make_unique<VoiceManager>();
        manager->bank = &built_in_tables::bank();
        manager->setModMatrix (&matrix);
        manager->prepare (sampleRate, blockSize);
        apply (plainSine());
    }

    void apply (const SynthParamSnapshot& s)
    {
        snapshot = s;
        manager->updateFromParams (snapshot);
    }

    // Renders `numSamples` in prepared-size blocks; returns the left channel.
    std::vector<float> render (int numSamples)
    {
        std::vector<float> out;
        out.reserve (static_cast<size_t> (numSamples));
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            manager->updateFromParams (snapshot);
            manager->process (buffer);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
        return out;
    }

    double measureFrequency (double settleSeconds = 0.05, double seconds = 0.5)
    {
        render (samplesFor (settleSeconds));
        return signal_measure::frequencyByZeroCrossings (render (samplesFor (seconds)), sampleRate);
    }

    double toneLevel (double hz, double settleSeconds = 0.05)
    {
        render (samplesFor (settleSeconds));
        const auto out = render (8192);
        return signal_measure::toneAmplitude (out.data(), static_cast<int> (out.size()), hz, sampleRate);
    }

    std::set<int> soundingNotes() const
    {
        std::set<int> notes;
        for (int i = 0; i < VoiceManager::numVoices; ++i)
            if (manager->getVoice (i).active)
                notes.insert (manager->getVoice (i).note);
        return notes;
    }

    ModMatrix matrix;
    std::unique_ptr<VoiceManager> manager;
    SynthParamSnapshot snapshot;
};

//==============================================================================
TEST_F (VoiceManagerTest, NoVoiceLeavesTheBlockUnchanged)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, blockSize);
    manager->process (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.25f);
}

TEST_F (VoiceManagerTest, NotePitchFollowsTuningCoarseAndBendAtNoteStart)
{
    struct Case
    {
        const char* name;
        int note;
        float masterTune, bendBefore, bendAfter;
        int coarse;
        double expectedHz;
    };
    const Case cases[] = {
        { "note 69", 69, 0.0f, 0.0f, 0.0f, 0, 440.0 },
        { "master tune +100 cents", 69, 100.0f, 0.0f, 0.0f, 0, noteHz (70) },
        { "coarse +12", 57, 0.0f, 0.0f, 0.0f, 12, 440.0 },
        { "bend before the note", 69, 0.0f, 2.0f, 0.0f, 0, noteHz (71) },
        { "bend after the note is ignored", 69, 0.0f, 0.0f, 7.0f, 0, 440.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        auto s = plainSine();
        s.masterTune = c.masterTune;
        s.osc1Coarse = c.coarse;
        apply (s);
        manager->setPitchBend (c.bendBefore);
        manager->noteOn (c.note, 1.0f);
        manager->setPitchBend (c.bendAfter);
        // Drifts stay within a few cents.
        EXPECT_NEAR (measureFrequency(), c.expectedHz, c.expectedHz * 0.003);
    }
}

// Unison 1 plays its oscillator at pan 0: equal power, 0.7071 of the level on each side.
TEST_F (VoiceManagerTest, SingleOscillatorSitsInTheCentreAtEqualPower)
{
    manager->noteOn (69, 1.0f);
    render (samplesFor (0.05));
    // Level 0.8 at pan 0, through the filter's pre-shaper; the unison drift moves it by up to 2 %.
    const double x = 0.8 * 0.70711;
    const double expectedPeak = (x + 0.022 * x * x) * 0.978;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < 16; ++block)
    {
        buffer.clear();
        manager->process (buffer);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (signal_measure::peak (buffer.getReadPointer (ch), blockSize), expectedPeak, 0.022 * expectedPeak);
    }
}

TEST_F (VoiceManagerTest, SubOscillatorPlaysOneOrTwoOctavesBelow)
{
    for (const auto& [octave, expectedHz] : { std::pair { 0, 220.0 }, std::pair { 1, 110.0 } })
    {
        SCOPED_TRACE (octave);
        SetUp();
        auto s = plainSine();
        s.osc1Level = 0.0f;
        s.subLevel = 0.8f;
        s.subOctave = octave;
        apply (s);
        manager->noteOn (69, 1.0f);
        EXPECT_NEAR (measureFrequency(), expectedHz, 0.01);
    }
}

TEST_F (VoiceManagerTest, NinthNoteStealsTheOldestVoiceLowestIndexOnTies)
{
    manager->setMaxVoices (8);
    manager->noteOn (50, 1.0f);
    render (blockSize);
    for (int note = 51; note < 58; ++note)
        manager->noteOn (note, 1.0f);
    render (blockSize);

    manager->noteOn (70, 1.0f);
    EXPECT_TRUE (manager->getVoice (0).stealPending);
    EXPECT_EQ (manager->getVoice (0).note, 50);
    render (blockSize);
    EXPECT_EQ (manager->getVoice (0).note, 70);

    // Voices 1..7 started together: the lowest index goes first.
    manager->noteOn (71, 1.0f);
    EXPECT_TRUE (manager->getVoice (1).stealPending);
    render (blockSize);
    EXPECT_EQ (soundingNotes(), (std::set<int> { 52, 53, 54, 55, 56, 57, 70, 71 }));
}

TEST_F (VoiceManagerTest, ChordLargerThanThePolyphonyKeepsEveryNewNote)
{
    manager->setMaxVoices (8);
    for (int note = 60; note < 70; ++note)
        manager->noteOn (note, 1.0f);
    render (2 * blockSize);
    EXPECT_EQ (soundingNotes(), (std::set<int> { 62, 63, 64, 65, 66, 67, 68, 69 }));
}

TEST_F (VoiceManagerTest, MonophonicHandOverFadesThreeMillisecondsThenStartsNextBlock)
{
    manager->setMaxVoices (1);
    manager->noteOn (60, 1.0f);
    render (samplesFor (0.05));

    manager->noteOn (72, 1.0f);
    const auto fadeBlock = render (blockSize);
    const int fadeSamples = samplesFor (0.003);
    EXPECT_GT (signal_measure::peak (fadeBlock.data(), 32), 0.1);
    EXPECT_EQ (signal_measure::peak (fadeBlock.data() + fadeSamples + 1, blockSize - fadeSamples - 1), 0.0);
    EXPECT_EQ (manager->getVoice (0).note, 72);

    const auto next = render (blockSize);
    EXPECT_GT (signal_measure::peak (next), 0.1);
    EXPECT_NEAR (measureFrequency(), noteHz (72), noteHz (72) * 0.003);
}

TEST_F (VoiceManagerTest, SustainPedalHoldsNotesUntilReleased)
{
    manager->setSustain (true);
    manager->noteOn (60, 1.0f);
    render (blockSize);
    manager->noteOff (60);
    manager->noteOff (60);
    const auto held = render (samplesFor (0.3));
    EXPECT_GT (signal_measure::rms (held.data() + held.size() - 2048, 2048), 0.3);

    // Struck again under the pedal: the pedal-up releases both voices of the note.
    manager->noteOn (60, 1.0f);
    render (blockSize);
    manager->setSustain (false);
    EXPECT_TRUE (manager->getVoice (0).released);
    EXPECT_TRUE (manager->getVoice (1).released);

    render (samplesFor (0.1));
    EXPECT_EQ (manager->getNumActiveVoices(), 0);
    EXPECT_EQ (signal_measure::peak (render (blockSize)), 0.0);
}

TEST_F (VoiceManagerTest, GlideReachesItsTargetInTheGlideTime)
{
    manager->setMaxVoices (1);
    manager->setGlideMode (GlideMode::Legato);
    manager->setGlideTime (0.1f);
    manager->noteOn (57, 1.0f);
    EXPECT_NEAR (measureFrequency (0.02, 0.1), 220.0, 1.0); // nothing held: no glide

    manager->noteOn (69, 1.0f); // held note: glides, after the steal's block
    render (blockSize);
    const double early = signal_measure::frequencyByZeroCrossings (render (samplesFor (0.02)), sampleRate);
    render (samplesFor (0.03));
    const double middle = signal_measure::frequencyByZeroCrossings (render (samplesFor (0.02)), sampleRate);
    render (samplesFor (0.035));
    const double arrived = measureFrequency (0.0, 0.2);

    EXPECT_NEAR (early, 220.0 + 220.0 * 0.1, 10.0);  // 0 to 20 ms in
    EXPECT_NEAR (middle, 220.0 + 220.0 * 0.6, 10.0); // 50 to 70 ms in
    EXPECT_NEAR (arrived, 440.0, 1.5);               // from 105 ms on
}

TEST_F (VoiceManagerTest, GlideAlwaysWithZeroTimeJumps)
{
    manager->setGlideMode (GlideMode::Always);
    manager->setGlideTime (0.0f);
    manager->noteOn (57, 1.0f);
    EXPECT_NEAR (measureFrequency (0.0, 0.1), 220.0, 1.0);
}

// All-notes-off starts the releases but does not mark the voices released.
TEST_F (VoiceManagerTest, LegatoStillGlidesWhileAllNotesOffRingsOut)
{
    manager->setGlideMode (GlideMode::Legato);
    manager->setGlideTime (0.1f);
    manager->noteOn (60, 1.0f);
    EXPECT_EQ (manager->getVoice (0).glideRemaining, 0);
    render (blockSize);
    manager->allNotesOff();
    manager->noteOn (64, 1.0f);
    EXPECT_EQ (manager->getVoice (1).glideRemaining, samplesFor (0.1));
}

// Cutoff tracking measured as the gain of a 12 dB low-pass at the note's own frequency.
TEST_F (VoiceManagerTest, CutoffFollowsKeyAndVelocityTracking)
{
    const auto lowpassGain = [] (double hz, double cutoff)
    {
        const double w = std::tan (M_PI * hz / sampleRate) / std::tan (M_PI * cutoff / sampleRate);
        return 1.0 / std::abs (std::complex<double> (1.0 - w * w, 2.0 * w));
    };

    struct Case
    {
        const char* name;
        int note;
        float velocity, cutoff, keyTrack, velTrack;
        double effectiveCutoff;
    };
    const double f72 = noteHz (72), f60 = noteHz (60);
    const Case cases[] = {
        { "key track 1, note 72 doubles the cutoff", 72, 1.0f, float (f72 / 2), 1.0f, 0.0f, f72 },
        { "key track 1, note 60 is the centre", 60, 1.0f, float (f60), 1.0f, 0.0f, f60 },
        { "no key track", 72, 1.0f, float (f72 / 2), 0.0f, 0.0f, f72 / 2 },
        { "velocity track 1, velocity 0.5 halves it", 72, 0.5f, float (2 * f72), 0.0f, 1.0f, f72 },
        { "velocity track 0.5, velocity 0", 72, 0.0f, float (2 * f72), 0.0f, 0.5f, f72 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double hz = noteHz (c.note);
        auto s = plainSine();
        s.osc1Level = 0.2f;
        s.filterKeyTrack = c.keyTrack;
        s.filterVelTrack = c.velTrack;

        SetUp();
        apply (s);
        manager->noteOn (c.note, c.velocity);
        const double open = toneLevel (hz);

        SetUp();
        s.filterCutoff = c.cutoff;
        apply (s);
        manager->noteOn (c.note, c.velocity);
        const double filtered = toneLevel (hz);

        EXPECT_NEAR (filtered / open, lowpassGain (hz, c.effectiveCutoff) / lowpassGain (hz, 20000.0), 0.03);
    }
}

// A slow sub sine through the pass-through filter type sweeps the output stage's curve.
TEST_F (VoiceManagerTest, OutputSoftClipCurve)
{
    const auto preShaped = [] (double x) { return (x + 0.022 * x * std::abs (x)) * 0.978; };
    const auto curve = [] (double x) { return x <= 0.72 ? x : 0.72 + (x - 0.72) / (x - 0.72 + 1.0); };

    struct Case
    {
        double subLevel, expectedPeak;
    };
    const double levelForTwo = (-1.0 + std::sqrt (1.0 + 4.0 * 0.022 * 2.0 / 0.978)) / (2.0 * 0.022);
    const Case cases[] = {
        { 0.5, curve (preShaped (0.5)) },
        { 0.72, curve (preShaped (0.72)) },
        { levelForTwo, 1.2814 }, // 2.0 into the curve
        { 5.0, curve (preShaped (5.0)) },
        { 1.0e4, curve (preShaped (1.0e4)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.subLevel);
        SetUp();
        auto s = plainSine();
        s.osc1Level = 0.0f;
        s.filterType = 9; // no filter stage
        s.subLevel = static_cast<float> (c.subLevel);
        apply (s);
        manager->noteOn (0, 1.0f); // sub at about 4 Hz: its peak is held for many samples
        const auto out = render (samplesFor (0.3));
        const double peak = signal_measure::peak (out);
        EXPECT_NEAR (peak, c.expectedPeak, 1.0e-4);
        EXPECT_LT (peak, 1.72);
    }
}

TEST_F (VoiceManagerTest, FinishedAmpEnvelopeFreesTheVoiceAtTheEndOfItsBlock)
{
    manager->noteOn (60, 1.0f);
    render (samplesFor (0.05));
    manager->noteOff (60);

    // A 50 ms release is 2400 samples: it ends inside the tenth block.
    render (9 * blockSize);
    EXPECT_TRUE (manager->getVoice (0).active);
    const auto last = render (blockSize);
    EXPECT_FALSE (manager->getVoice (0).active);
    EXPECT_EQ (signal_measure::peak (last.data() + 100, blockSize - 100), 0.0);

    manager->noteOn (64, 1.0f);
    EXPECT_EQ (manager->getVoice (0).note, 64);
}

TEST_F (VoiceManagerTest, MatrixDestinationsReachTheVoice)
{
    struct Case
    {
        const char* name;
        ModSource source;
        ModDest dest;
        float depth;
        double expectedHz; // 0: silent
    };
    const Case cases[] = {
        { "velocity to AMP at -1 silences", ModSource::Velocity, ModDest::Amp, -1.0f, 0.0 },
        { "macro 1 to OSC1 PITCH adds a semitone", ModSource::Macro1, ModDest::Osc1Pitch, 1.0f, noteHz (70) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        matrix = ModMatrix();
        matrix.setSlot (0, c.source, c.dest, c.depth, true);
        auto s = plainSine();
        s.macro1 = 1.0f;
        apply (s);
        manager->noteOn (69, 1.0f);
        render (blockSize);
        if (c.expectedHz > 0.0)
            EXPECT_NEAR (measureFrequency(), c.expectedHz, c.expectedHz * 0.003);
        else
            EXPECT_LT (signal_measure::peak (render (samplesFor (0.1))), 1.0e-6);
    }
}

// Oscillator 1 on note 57 (220 Hz), oscillator 2 two octaves up (880 Hz); a 400 Hz low-pass
// tells which of them went through the filter. Levels are relative to oscillator 1 alone.
TEST_F (VoiceManagerTest, OscillatorMixAndFilterRoutes)
{
    const auto renderTones = [this] (int route, int mode, float mix, float cutoff)
    {
        SetUp();
        auto s = plainSine();
        s.osc2Coarse = 24;
        s.filterType = cutoff < 20000.0f ? 1 : 0;
        s.filterCutoff = cutoff;
        s.filterRoute = route;
        s.oscMixMode = mode;
        s.oscMix = mix;
        apply (s);
        manager->noteOn (57, 1.0f);
        render (samplesFor (0.05));
        const auto out = render (8192);
        std::array<double, 3> levels {};
        const double tones[] = { 220.0, 880.0, 1100.0 };
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = signal_measure::toneAmplitude (out.data(), 8192, tones[i], sampleRate);
        return levels;
    };

    const double single = renderTones (0, 0, 0.0f, 20000.0f)[0];
    ASSERT_GT (single, 0.1);
    // Ring: the product of two equal sines, half of it at the sum frequency (the pre-shaper's 0.978 once).
    const double ringProduct = single * single / (2.0 * 0.978);

    struct Range
    {
        double low, high;
    };
    const Range absent { 0.0, 0.03 }, full { 0.92, 1.08 }, half { 0.45, 0.55 }, filtered { 0.05, 0.9 },
        ring { 0.85 * ringProduct / single, 1.15 * ringProduct / single };
    struct Case
    {
        const char* name;
        int route, mode;
        float mix, cutoff;
        Range at220, at880, at1100;
    };
    const Case cases[] = {
        { "blend at 0.5 averages", 0, 0, 0.5f, 20000.0f, half, half, absent },
        { "ring multiplies whatever the mix", 0, 1, 0.2f, 20000.0f, absent, absent, ring },
        { "route 1 adds oscillator 2 after the filter", 1, 0, 0.5f, 400.0f, filtered, full, absent },
        { "route 1 at mix 0 adds nothing", 1, 0, 0.0f, 400.0f, filtered, absent, absent },
        { "route 2 filters oscillator 2 and adds oscillator 1", 2, 0, 0.0f, 400.0f, full, absent, absent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto levels = renderTones (c.route, c.mode, c.mix, c.cutoff);
        const Range ranges[] = { c.at220, c.at880, c.at1100 };
        for (size_t i = 0; i < levels.size(); ++i)
        {
            const double relative = levels[i] / single;
            EXPECT_GE (relative, ranges[i].low) << "tone " << i;
            EXPECT_LE (relative, ranges[i].high) << "tone " << i;
        }
    }
}

//==============================================================================
TEST_F (VoiceManagerTest, NoteOffForAWaitingStolenNoteReleasesItWhenItStarts)
{
    for (const bool viaPedal : { false, true })
    {
        SCOPED_TRACE (viaPedal ? "pedal" : "note-off");
        SetUp();
        manager->setMaxVoices (1);
        manager->noteOn (60, 1.0f);
        render (blockSize);
        manager->setSustain (viaPedal);
        manager->noteOn (62, 1.0f); // steals voice 0; 62 waits for the fade
        manager->noteOff (62);
        manager->setSustain (false);
        render (blockSize);
        EXPECT_EQ (manager->getVoice (0).note, 62);
        EXPECT_TRUE (manager->getVoice (0).released);
        render (samplesFor (0.1));
        EXPECT_EQ (manager->getNumActiveVoices(), 0);
    }
}

// A released note that its amplitude loop started again ends when the loop is switched off: its key is up.
TEST_F (VoiceManagerTest, SwitchingTheLoopOffEndsANoteItHadStartedAgain)
{
    auto looping = plainSine();
    looping.env2Loop = true;
    apply (looping);
    manager->noteOn (60, 1.0f);
    render (samplesFor (0.05));
    manager->noteOff (60);
    render (samplesFor (0.3));
    ASSERT_EQ (manager->getNumActiveVoices(), 1) << "the loop keeps the released note";

    looping.env2Loop = false;
    apply (looping);
    render (samplesFor (0.1));
    EXPECT_EQ (manager->getNumActiveVoices(), 0);
}

TEST_F (VoiceManagerTest, LoweringThePolyphonyFadesOutTheVoicesAboveIt)
{
    manager->setMaxVoices (8);
    for (int note = 60; note < 68; ++note)
        manager->noteOn (note, 1.0f);
    render (samplesFor (0.05));

    manager->setMaxVoices (2);
    const auto fading = render (blockSize);
    EXPECT_EQ (soundingNotes(), (std::set<int> { 60, 61 }));
    EXPECT_TRUE (signal_measure::allFinite (fading));

    // Raising it again brings nothing back.
    manager->setMaxVoices (8);
    render (blockSize);
    EXPECT_EQ (soundingNotes(), (std::set<int> { 60, 61 }));
    for (int note = 60; note < 68; ++note)
        manager->noteOff (note);
    render (samplesFor (0.1));
    EXPECT_EQ (manager->getNumActiveVoices(), 0);
}

TEST_F (VoiceManagerTest, OverlongBlocksAndMissingChannelsStayInBounds)
{
    manager->noteOn (69, 1.0f);
    for (const auto [channels, samples] : { std::pair { 2, 3 * blockSize + 17 }, std::pair { 1, 2 * blockSize + 5 },
                                            std::pair { 0, blockSize }, std::pair { 2, 0 } })
    {
        SCOPED_TRACE (channels);
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();
        manager->process (buffer);
        for (int ch = 0; ch < channels; ++ch)
        {
            EXPECT_TRUE (signal_measure::allFinite (buffer.getReadPointer (ch), samples));
            // The last piece of a long block is rendered too.
            if (samples > blockSize)
                EXPECT_GT (signal_measure::peak (buffer.getReadPointer (ch) + samples - 16, 16), 0.01);
        }
    }
}

TEST_F (VoiceManagerTest, OutputStaysFiniteWhateverTheBufferHeld)
{
    manager->noteOn (60, 1.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    input_bounds::expectFiniteForBoundedInputs (
        [&] (std::vector<float>& block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, block.data(), blockSize);
            manager->process (buffer);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize, block.begin());
        },
        blockSize);
}

//==============================================================================
// Random settings within each parameter's range.
SynthParamSnapshot randomSnapshot (std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto pick = [&] (int count) { return static_cast<int> (rng() % static_cast<unsigned> (count)); };
    const auto time = [&] (float longest) { return 0.001f + unit (rng) * longest; };

    SynthParamSnapshot s;
    s.osc1Table = pick (14);
    s.osc2Table = pick (14);
    s.osc1Position = unit (rng);
    s.osc2Position = unit (rng);
    s.osc1Coarse = pick (49) - 24;
    s.osc2Coarse = pick (49) - 24;
    s.osc1Fine = unit (rng) * 200.0f - 100.0f;
    s.osc1UnisonVoices = unisonChoiceToCount (pick (6));
    s.osc2UnisonVoices = unisonChoiceToCount (pick (6));
    s.osc1Detune = unit (rng);
    s.osc2Detune = unit (rng);
    s.osc1PhaseMode = pick (3);
    s.osc2WtMode = pick (3);
    s.pitchEnvAmount = unit (rng) * 48.0f - 24.0f;
    s.pitchEnvAttack = time (0.1f);
    s.oscMix = unit (rng);
    s.oscMixMode = pick (4);
    s.filterType = pick (8);
    s.filterCutoff = 20.0f + unit (rng) * 19980.0f;
    s.filterResonance = unit (rng);
    s.filterDrive = unit (rng);
    s.filterKeyTrack = unit (rng);
    s.filterVelTrack = unit (rng);
    s.filterRoute = pick (3);
    s.subLevel = unit (rng);
    s.subOctave = pick (2);
    s.noiseLevel = unit (rng);
    s.noiseColor = unit (rng);
    s.env1Attack = time (0.05f);
    s.env1Depth = unit (rng) * 2.0f - 1.0f;
    s.env1Loop = pick (2) == 0;
    s.env2Attack = time (0.05f);
    s.env2Decay = time (0.2f);
    s.env2Sustain = unit (rng);
    s.env2Release = time (0.1f);
    s.env2Curve = pick (3);
    s.env3Loop = pick (2) == 0;
    s.lfo1Shape = pick (7);
    s.lfo2Shape = pick (7);
    s.lfo1Rate = 0.01f + unit (rng) * 20.0f;
    s.lfo2Rate = 0.01f + unit (rng) * 20.0f;
    s.lfo1TempoSync = pick (2) == 0;
    s.lfo1Trigger = pick (3);
    s.lfo2Trigger = pick (3);
    s.lfo1Depth = unit (rng);
    s.lfo2Depth = unit (rng);
    s.lfo1Target = pick (7);
    s.lfo2Target = pick (7);
    s.macro1 = unit (rng);
    s.masterTune = unit (rng) * 200.0f - 100.0f;
    s.modWheel = unit (rng);
    return s;
}

TEST_F (VoiceManagerTest, LongRandomPlayEndsWithEveryVoiceFreeAndEverySampleFinite)
{
    std::mt19937 rng (20240601);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int slot = 0; slot < 12; ++slot)
        matrix.setSlot (slot, static_cast<ModSource> (rng() % 15), static_cast<ModDest> (rng() % 19),
                        unit (rng) * 2.0f - 1.0f, rng() % 2 == 0);

    std::multiset<int> held;
    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto renderRandomBlock = [&]
    {
        const int n = static_cast<int> (rng() % (blockSize + 1));
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        manager->updateFromParams (snapshot);
        manager->process (buffer);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_TRUE (signal_measure::allFinite (buffer.getReadPointer (ch), n));
        ASSERT_LE (buffer.getMagnitude (0, n), 16.0f * 1.72f);
    };

    for (int block = 0; block < 6000; ++block)
    {
        manager->setMaxVoices (block % 500 < 450 ? 16 : static_cast<int> (rng() % 17));
        manager->setGlideMode (static_cast<GlideMode> (rng() % 3));
        manager->setGlideTime (unit (rng) * 0.2f);
        for (int events = static_cast<int> (rng() % 5); events > 0; --events)
        {
            const auto kind = rng() % 10;
            if (kind < 5)
            {
                const int note = 24 + static_cast<int> (rng() % 80);
                manager->noteOn (note, unit (rng));
                held.insert (note);
            }
            else if (kind < 9 && ! held.empty())
            {
                auto it = held.begin();
                std::advance (it, static_cast<long> (rng() % held.size()));
                manager->noteOff (*it);
                held.erase (it);
            }
            else
            {
                manager->setSustain (rng() % 2 == 0);
            }
            if (rng() % 20 == 0)
                manager->setPitchBend (unit (rng) * 4.0f - 2.0f);
        }
        if (block % 40 == 0)
        {
            snapshot = randomSnapshot (rng);
            snapshot.env2Loop = false; // a looping amplitude envelope never frees its voice by design
        }
        renderRandomBlock();
    }

    for (const int note : held)
        manager->noteOff (note);
    manager->setSustain (false);
    for (int block = 0; block < samplesFor (3.0) / 128; ++block)
        renderRandomBlock();
    EXPECT_EQ (manager->getNumActiveVoices(), 0);
}

//==============================================================================
TEST_F (VoiceManagerTest, RenderingAndNoteEventsAllocateNothingAndTakeNoLock)
{
    if (! ScopedAllocationCounter::isHooked())
        GTEST_SKIP() << "allocation hooks are left out of sanitizer builds";
    {
        ScopedAllocationCounter check;
        juce::String allocated ("a string long enough to need the heap");
        ASSERT_GT (check.getAllocations(), 0) << "the counter is not hooked in";
    }

    auto s = plainSine();
    s.osc1UnisonVoices = s.osc2UnisonVoices = 8;
    s.oscMix = 0.5f;
    s.filterType = 6; // comb
    s.subLevel = 0.5f;
    s.noiseLevel = 0.5f;
    s.lfo1Target = static_cast<int> (LFOTarget::AmpEnvAttack);
    apply (s);
    matrix.setSlot (0, ModSource::LFO1, ModDest::FilterCutoff, 0.5f, true);
    manager->setMaxVoices (16);
    manager->setGlideMode (GlideMode::Always);
    manager->setGlideTime (0.05f);

    juce::AudioBuffer<float> buffer (2, 3 * blockSize);
    ScopedAllocationCounter counter;
    manager->setSustain (true);
    for (int round = 0; round < 20; ++round)
    {
        for (int note = 0; note < 128; note += 3)
        {
            manager->noteOn ((note + round) % 128, 0.7f);
            manager->noteOff ((note + round + 60) % 128);
        }
        manager->setMaxVoices (round % 2 == 0 ? 16 : 5);
        manager->updateFromParams (s);
        manager->process (buffer);
        if (round % 5 == 4)
            manager->setSustain (round % 10 != 4);
    }
    manager->allNotesOff();
    manager->process (buffer);
    EXPECT_EQ (counter.getAllocations(), 0);
    EXPECT_EQ (counter.getLocks(), 0);
}
} // namespace
