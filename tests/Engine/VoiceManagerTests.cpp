/*
 * Tests a VoiceManager through a fixture that builds a fresh manager on the built-in wavetable
 * bank and the fixture's ModMatrix. The fixture applies a parameter snapshot and renders stereo
 * audio in prepared-size blocks, pushing the stored snapshot again before each block. Tests then
 * measure pitch by zero crossings, tone amplitudes, peaks and RMS of the output, or read voice
 * state through getVoice. Many tests call SetUp again inside a loop to start each case from a new
 * manager. SetUp does not reset the matrix, so cases that set slots assign a fresh ModMatrix
 * first. Later tests cover random long play, allocation and lock counting, and each matrix
 * destination.
 */
#include "Engine/ModMatrix.h"
#include "Engine/VoiceManager.h"
#include "common/AllocationCounter.h"
#include "common/BuiltInTables.h"
#include "common/InputBounds.h"
#include "common/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace
{
// Every render and measurement uses this rate. blockSize is also the largest block passed to
// prepare, and renders are cut into pieces of this size.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// Index of the wavetable plainSine uses for both oscillators.
constexpr int sineTable = 0;

// Equal-tempered note to Hz with note 69 at 440 Hz. For example, note 57 gives 440 * 2^-1 = 220 Hz
// and note 72 gives about 523.25 Hz.
double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }
// Truncates toward zero: 0.05 s gives 2400 samples and 0.003 s gives 144.
int samplesFor (double seconds) { return static_cast<int> (seconds * sampleRate); }

// One sine oscillator through a wide-open filter at a flat, velocity-independent level.
SynthParamSnapshot plainSine()
{
    SynthParamSnapshot s;
    s.osc1Table = sineTable;
    s.osc2Table = sineTable;
    // Mix 0 leaves oscillator 2 out; elsewhere mix 1 is used for oscillator 2 alone.
    s.oscMix = 0.0f;
    s.filterType = 0; // LP12
    // A 20 kHz cutoff is the 'open' reference that the cutoff-tracking test divides by.
    s.filterCutoff = 20000.0f;
    // Filter envelope depth 0 keeps the cutoff still for the whole note.
    s.env1Depth = 0.0f;
    // A fast attack, full sustain and no velocity sensitivity give a flat level after a few
    // milliseconds. The 50 ms release is 2400 samples, which the envelope-freeing test counts on.
    s.env2Attack = 0.001f;
    s.env2Sustain = 1.0f;
    s.env2VelSens = 0.0f;
    s.env2Release = 0.05f;
    return s;
}

class VoiceManagerTest : public ::testing::Test
{
protected:
    // Replaces the manager, dropping every voice. The bank and matrix pointer are set before
    // prepare, then the plain sine is applied. The matrix member keeps its slots across calls.
    void SetUp() override
    {
        manager = std::make_unique<VoiceManager>();
        manager->bank = &built_in_tables::bank();
        manager->setModMatrix (&matrix);
        manager->prepare (sampleRate, blockSize);
        apply (plainSine());
    }

    // Keeps s in `snapshot`, because renderStereo sends `snapshot` again before every block.
    // Editing snapshot fields later therefore takes effect at the next block.
    void apply (const SynthParamSnapshot& s)
    {
        snapshot = s;
        manager->updateFromParams (snapshot);
    }

    struct Stereo
    {
        std::vector<float> left, right;
    };

    // Renders `numSamples` in prepared-size blocks, both channels.
    Stereo renderStereo (int numSamples)
    {
        Stereo out;
        // Allocated once. The fifth argument of setSize asks JUCE to avoid reallocating when the
        // last piece is shorter.
        juce::AudioBuffer<float> buffer (2, blockSize);
        // For example, 2400 samples render as nine blocks of 256 (2304) and then one of 96.
        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);
            buffer.setSize (2, n, false, false, true);
            // Cleared so each block starts from silence. With no voice sounding, process leaves
            // the buffer as it was, as the first test shows.
            buffer.clear();
            // Re-applied every block, so tests that edit snapshot fields during a note hear the
            // change at the next block boundary.
            manager->updateFromParams (snapshot);
            manager->process (buffer);
            out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        }
        return out;
    }

    // The same, the left channel.
    std::vector<float> render (int numSamples) { return renderStereo (numSamples).left; }

    // A fresh manager playing note 57 (220 Hz) with s, settled for 50 ms; the next numSamples of the left channel.
    std::vector<float> playNote57 (const SynthParamSnapshot& s, int numSamples = 8192)
    {
        // Discards any earlier manager and its voices before the note starts.
        SetUp();
        apply (s);
        manager->noteOn (57, 1.0f);
        // The first 50 ms (2400 samples) is rendered and dropped, so the attack is not measured.
        render (samplesFor (0.05));
        return render (numSamples);
    }

    // Renders the settle time and drops it, then counts zero crossings over `seconds` of the left
    // channel. The defaults measure 24000 samples.
    double measureFrequency (double settleSeconds = 0.05, double seconds = 0.5)
    {
        render (samplesFor (settleSeconds));
        return signal_measure::frequencyByZeroCrossings (render (samplesFor (seconds)), sampleRate);
    }

    // Always measures 8192 samples after settling, so levels from different runs compare like for
    // like.
    double toneLevel (double hz, double settleSeconds = 0.05)
    {
        render (samplesFor (settleSeconds));
        const auto out = render (8192);
        return signal_measure::toneAmplitude (out.data(), static_cast<int> (out.size()), hz, sampleRate);
    }

    // A set, so two voices on one note count once. Only active voices are listed, including ones
    // that are still fading.
    std::set<int> soundingNotes() const
    {
        std::set<int> notes;
        for (int i = 0; i < VoiceManager::numVoices; ++i)
            if (manager->getVoice (i).active)
                notes.insert (manager->getVoice (i).note);
        return notes;
    }

    // Its address is handed to each new manager in SetUp, so assigning a new ModMatrix here
    // changes what the current manager sees.
    ModMatrix matrix;
    std::unique_ptr<VoiceManager> manager;
    SynthParamSnapshot snapshot;
};

//==============================================================================
TEST_F (VoiceManagerTest, NoVoiceLeavesTheBlockUnchanged)
{
    // Filling the block with 0.25 makes any write by process visible. Exact equality asks for the
    // block to be untouched, not just for nothing to be added.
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
    // Master tune +100 cents is one semitone, so note 69 sounds as note 70. Coarse +12 on note 57
    // doubles 220 to 440 Hz. A bend of 2 set before the note gives note 71. A bend set after
    // noteOn is not heard.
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
        // The order matters: the bend in force at noteOn sets the pitch, and the setPitchBend
        // after it must leave that pitch alone.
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
    // The 50 ms render lets the attack finish before peaks are taken.
    manager->noteOn (69, 1.0f);
    render (samplesFor (0.05));
    // Level 0.8 at pan 0, through the filter's pre-shaper; the unison drift moves it by up to 2 %.
    const double x = 0.8 * 0.70711;
    const double expectedPeak = (x + 0.022 * x * x) * 0.978;
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Checks 16 separate blocks, so a level that wanders over time fails even if its average is
    // right.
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
    // Oscillator 1 is silenced, so only the sub sounds. On note 69, sub octave 0 is one octave
    // down (220 Hz) and octave 1 is two octaves down (110 Hz).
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
    // Note 50 gets a block of its own, so it is strictly the oldest. Notes 51 to 57 then start
    // together in voices 1 to 7.
    manager->noteOn (50, 1.0f);
    render (blockSize);
    for (int note = 51; note < 58; ++note)
        manager->noteOn (note, 1.0f);
    render (blockSize);

    // Voice 0 is marked to be stolen but keeps note 50 until the end of the block; only after that
    // block does it play note 70.
    manager->noteOn (70, 1.0f);
    EXPECT_TRUE (manager->getVoice (0).stealPending);
    EXPECT_EQ (manager->getVoice (0).note, 50);
    render (blockSize);
    EXPECT_EQ (manager->getVoice (0).note, 70);

    // Voices 1..7 started together: the lowest index goes first.
    manager->noteOn (71, 1.0f);
    // Voice 1 held note 51, the lowest index among the equally old voices, so after this both 50
    // and 51 are gone.
    EXPECT_TRUE (manager->getVoice (1).stealPending);
    render (blockSize);
    EXPECT_EQ (soundingNotes(), (std::set<int> { 52, 53, 54, 55, 56, 57, 70, 71 }));
}

TEST_F (VoiceManagerTest, ChordLargerThanThePolyphonyKeepsEveryNewNote)
{
    // Ten notes into eight voices: the two oldest (60 and 61) are stolen by 68 and 69. Two blocks
    // give both pending steals time to finish.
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
    // 0.003 s is 144 samples.
    const int fadeSamples = samplesFor (0.003);
    // The first 32 samples still carry the old note, so the steal fades rather than cuts.
    EXPECT_GT (signal_measure::peak (fadeBlock.data(), 32), 0.1);
    // From sample 145 on the block is exactly silent: the new note does not start in the block
    // where the old one faded. The voice already shows note 72, though.
    EXPECT_EQ (signal_measure::peak (fadeBlock.data() + fadeSamples + 1, blockSize - fadeSamples - 1), 0.0);
    EXPECT_EQ (manager->getVoice (0).note, 72);

    // The new note sounds from the next block on, at note 72's pitch.
    const auto next = render (blockSize);
    EXPECT_GT (signal_measure::peak (next), 0.1);
    EXPECT_NEAR (measureFrequency(), noteHz (72), noteHz (72) * 0.003);
}

TEST_F (VoiceManagerTest, SustainPedalHoldsNotesUntilReleased)
{
    manager->setSustain (true);
    manager->noteOn (60, 1.0f);
    render (blockSize);
    // A second noteOff for the same note under the pedal must not disturb the held voice.
    manager->noteOff (60);
    manager->noteOff (60);
    const auto held = render (samplesFor (0.3));
    // After 0.3 s, far past the 50 ms release, the last 2048 samples must still be loud, so the
    // pedal held the note.
    EXPECT_GT (signal_measure::rms (held.data() + held.size() - 2048, 2048), 0.3);

    // Struck again under the pedal: the pedal-up releases both voices of the note.
    manager->noteOn (60, 1.0f);
    // The re-struck note takes voice 1 while voice 0 still holds the pedalled note 60. Pedal up
    // must release both.
    render (blockSize);
    manager->setSustain (false);
    EXPECT_TRUE (manager->getVoice (0).released);
    EXPECT_TRUE (manager->getVoice (1).released);

    // 100 ms is twice the release time, so every voice should be free and the next block exactly
    // silent.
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
    // The first note has nothing held before it, so Legato mode must not glide into it.
    EXPECT_NEAR (measureFrequency (0.02, 0.1), 220.0, 1.0); // nothing held: no glide

    manager->noteOn (69, 1.0f); // held note: glides, after the steal's block
    render (blockSize);
    // Timing: after the steal's 256-sample block, 20 ms are measured, 30 ms skipped, 20 ms
    // measured, 35 ms skipped, and the rest measured from 105 ms in.
    const double early = signal_measure::frequencyByZeroCrossings (render (samplesFor (0.02)), sampleRate);
    render (samplesFor (0.03));
    const double middle = signal_measure::frequencyByZeroCrossings (render (samplesFor (0.02)), sampleRate);
    render (samplesFor (0.035));
    const double arrived = measureFrequency (0.0, 0.2);

    // The expectations assume the pitch moves linearly in Hz over 0.1 s. Window midpoints 10 ms
    // and 60 ms give 220 + 22 = 242 Hz and 220 + 132 = 352 Hz.
    EXPECT_NEAR (early, 220.0 + 220.0 * 0.1, 10.0);  // 0 to 20 ms in
    EXPECT_NEAR (middle, 220.0 + 220.0 * 0.6, 10.0); // 50 to 70 ms in
    EXPECT_NEAR (arrived, 440.0, 1.5);               // from 105 ms on
}

TEST_F (VoiceManagerTest, GlideAlwaysWithZeroTimeJumps)
{
    // Always mode with zero time: the first note must be at pitch from its very first sample,
    // since nothing is skipped before measuring.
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
    // Nothing was held before, so the first note gets no glide.
    EXPECT_EQ (manager->getVoice (0).glideRemaining, 0);
    render (blockSize);
    // After allNotesOff, voice 0 still counts as held for Legato, so note 64 in voice 1 gets the
    // full glide of 0.1 s, which is 4800 samples.
    manager->allNotesOff();
    manager->noteOn (64, 1.0f);
    EXPECT_EQ (manager->getVoice (1).glideRemaining, samplesFor (0.1));
}

// Cutoff tracking measured as the gain of a 12 dB low-pass at the note's own frequency.
TEST_F (VoiceManagerTest, CutoffFollowsKeyAndVelocityTracking)
{
    // Magnitude of a prewarped two-pole low-pass, 1 / |1 - w^2 + 2jw|, where w is the ratio of
    // tangents. At the cutoff w = 1, so the gain is 1/2.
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
    // Key track 1 on note 72, one octave above note 60, doubles f72/2 to f72. Note 60 is the
    // centre and leaves the cutoff unchanged. Velocity track 1 at velocity 0.5, and track 0.5 at
    // velocity 0, both halve 2 * f72 to f72.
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

        // Each case renders twice on fresh managers, once open at 20 kHz and once at the case's
        // cutoff. The ratio of the two cancels the oscillator's level.
        SetUp();
        apply (s);
        manager->noteOn (c.note, c.velocity);
        const double open = toneLevel (hz);

        SetUp();
        s.filterCutoff = c.cutoff;
        apply (s);
        manager->noteOn (c.note, c.velocity);
        const double filtered = toneLevel (hz);

        // The model's gain at 20 kHz is divided out too, because the open run is itself a 20 kHz
        // low-pass rather than a flat line.
        EXPECT_NEAR (filtered / open, lowpassGain (hz, c.effectiveCutoff) / lowpassGain (hz, 20000.0), 0.03);
    }
}

// A slow sub sine through the pass-through filter type sweeps the output stage's curve.
TEST_F (VoiceManagerTest, OutputSoftClipCurve)
{
    // Same pre-shaper as the centre test, made odd-symmetric with |x|. The curve is the identity
    // up to 0.72; above that it adds d / (d + 1) with d = x - 0.72, so it never reaches 1.72.
    const auto preShaped = [] (double x) { return (x + 0.022 * x * std::abs (x)) * 0.978; };
    const auto curve = [] (double x) { return x <= 0.72 ? x : 0.72 + (x - 0.72) / (x - 0.72 + 1.0); };

    struct Case
    {
        double subLevel, expectedPeak;
    };
    // Solves 0.978 (L + 0.022 L^2) = 2 for L, so the curve gets exactly 2.0. Then curve(2) = 0.72
    // + 1.28 / 2.28, which is about 1.2814.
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
        // noteHz(0) is about 8.18 Hz and the sub sits an octave below, near 4.09 Hz. Its quarter
        // period is about 61 ms, well inside 0.3 s, so the crest is reached.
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
    // Nine blocks are 2304 samples, 96 short of the 2400-sample release, so the voice must still
    // be active.
    EXPECT_TRUE (manager->getVoice (0).active);
    const auto last = render (blockSize);
    EXPECT_FALSE (manager->getVoice (0).active);
    // The release ends within the first 96 samples of this block. From sample 100 on the output
    // must be exactly zero, and the voice is freed at the end of the block.
    EXPECT_EQ (signal_measure::peak (last.data() + 100, blockSize - 100), 0.0);

    // The freed voice 0 is reused at once for the next note.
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
        // Reset here because SetUp leaves the matrix's slots in place from the previous case.
        matrix = ModMatrix();
        matrix.setSlot (0, c.source, c.dest, c.depth, true);
        auto s = plainSine();
        // Macro 1 at 1 drives its slot at full depth. Velocity 1 into Amp at depth -1 silences the
        // note. Macro 1 into oscillator 1 pitch at depth 1 raises 440 Hz by one semitone to about
        // 466.16 Hz.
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
        // Filter type 1 is used only when a real cutoff is asked for; the 20 kHz runs keep type 0.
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
        // 220 Hz is oscillator 1, 880 Hz is oscillator 2 (coarse +24, two octaves up), and 1100 Hz
        // is their sum, where the ring product's upper part lands.
        const double tones[] = { 220.0, 880.0, 1100.0 };
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = signal_measure::toneAmplitude (out.data(), 8192, tones[i], sampleRate);
        return levels;
    };

    // The reference level is oscillator 1 alone with the filter open. Every level below is divided
    // by it.
    const double single = renderTones (0, 0, 0.0f, 20000.0f)[0];
    ASSERT_GT (single, 0.1);
    // Ring: the product of two equal sines, half of it at the sum frequency (the pre-shaper's 0.978 once).
    const double ringProduct = single * single / (2.0 * 0.978);

    struct Range
    {
        double low, high;
    };
    // Expected bands for each tone relative to the reference. 'filtered' is wide because the 400
    // Hz low-pass cuts 220 Hz by an amount the test does not pin down. 'ring' allows 15 % either
    // side of the computed product.
    const Range absent { 0.0, 0.03 }, full { 0.92, 1.08 }, half { 0.45, 0.55 }, filtered { 0.05, 0.9 },
        ring { 0.85 * ringProduct / single, 1.15 * ringProduct / single };
    struct Case
    {
        const char* name;
        int route, mode;
        float mix, cutoff;
        Range at220, at880, at1100;
    };
    // In route 1 oscillator 2 joins after the filter, so 880 Hz passes a 400 Hz low-pass at full
    // level. In route 2 oscillator 2 goes through the filter and is removed, while oscillator 1
    // skips it.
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
    // With the pedal down, the noteOff is held back until the pedal goes up. Either way, the
    // stolen voice must start note 62 already released and then ring out.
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
        // Sent in both cases; without the pedal it leaves nothing held.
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
    // 0.3 s is far past the 50 ms release, so only the loop can keep the voice alive.
    render (samplesFor (0.3));
    ASSERT_EQ (manager->getNumActiveVoices(), 1) << "the loop keeps the released note";

    looping.env2Loop = false;
    // The loop is switched off through a normal parameter update; within 100 ms the released note
    // must end.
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

    // Lowering to 2 keeps voices 0 and 1 (notes 60 and 61). The rest must fade within one block
    // without non-finite samples.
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
    // Cases: 785 samples, more than the prepared size, in stereo; 517 samples in mono; a buffer
    // with no channels; and one with no samples. The last two only need to run without harm.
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
    // The callback copies the helper's block into both channels, lets the manager render a note
    // over it, and hands the left channel back to the helper.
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
    // pick(n) returns 0 to n-1 by modulo, and time(t) returns 0.001 s to 0.001 + t seconds. Fields
    // not set here keep the snapshot's defaults.
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto pick = [&] (int count) { return static_cast<int> (rng() % static_cast<unsigned> (count)); };
    const auto time = [&] (float longest) { return 0.001f + unit (rng) * longest; };

    SynthParamSnapshot s;
    s.osc1Table = pick (14);
    s.osc2Table = pick (14);
    s.osc1Position = unit (rng);
    s.osc2Position = unit (rng);
    // Coarse runs from -24 to +24 semitones and fine from -100 to +100 cents.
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
    // Only types 0 to 7 are drawn, so the type-9 pass-through stage is not part of this test.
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
    // A fixed seed keeps the whole run reproducible.
    std::mt19937 rng (20240601);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // All 12 slots get a random source from the first 15 values, a destination from the first 19,
    // a depth in -1..1 and a random on/off.
    for (int slot = 0; slot < 12; ++slot)
        matrix.setSlot (slot, static_cast<ModSource> (rng() % 15), static_cast<ModDest> (rng() % 19),
                        unit (rng) * 2.0f - 1.0f, rng() % 2 == 0);

    std::multiset<int> held;
    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto renderRandomBlock = [&]
    {
        // Block lengths from 0 to 256 inclusive, so empty blocks are covered.
        const int n = static_cast<int> (rng() % (blockSize + 1));
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        manager->updateFromParams (snapshot);
        manager->process (buffer);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_TRUE (signal_measure::allFinite (buffer.getReadPointer (ch), n));
        // The bound is 16 voices times the 1.72 ceiling of the output curve seen in
        // OutputSoftClipCurve.
        ASSERT_LE (buffer.getMagnitude (0, n), 16.0f * 1.72f);
    };

    for (int block = 0; block < 6000; ++block)
    {
        // For 450 of every 500 blocks the limit is 16. In the last 50 it is random from 0 to 16,
        // zero voices included.
        manager->setMaxVoices (block % 500 < 450 ? 16 : static_cast<int> (rng() % 17));
        manager->setGlideMode (static_cast<GlideMode> (rng() % 3));
        manager->setGlideTime (unit (rng) * 0.2f);
        for (int events = static_cast<int> (rng() % 5); events > 0; --events)
        {
            // Kinds 0 to 4 start a note and 5 to 8 end a held one. Kind 9, or 5 to 8 with nothing
            // held, flips the pedal.
            const auto kind = rng() % 10;
            if (kind < 5)
            {
                const int note = 24 + static_cast<int> (rng() % 80);
                manager->noteOn (note, unit (rng));
                // A multiset, because the same note can be started again before it is ended.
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
            // The settings change every 40 blocks, so parameter changes land during sounding
            // notes.
            snapshot.env2Loop = false; // a looping amplitude envelope never frees its voice by design
        }
        renderRandomBlock();
    }

    // Every note still held is ended and the pedal is lifted, so nothing keeps a voice alive.
    for (const int note : held)
        manager->noteOff (note);
    manager->setSustain (false);
    // samplesFor(3.0) / 128 is 1125 blocks averaging 128 samples, about 3 s of audio, for every
    // release to finish.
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

    // Heavy settings: eight-voice unison on both oscillators, comb filter, sub, noise, an LFO on
    // the amp attack, a matrix slot, 16 voices and glide. These reach as many render paths as the
    // test can.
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

    // 768 samples is three prepared blocks, so the path that cuts long buffers into pieces is
    // counted as well.
    juce::AudioBuffer<float> buffer (2, 3 * blockSize);
    // Created after all the setup above, so only rendering and note events are counted.
    ScopedAllocationCounter counter;
    manager->setSustain (true);
    for (int round = 0; round < 20; ++round)
    {
        // 43 note-ons a round (0, 3, ..., 126), each paired with a note-off 60 semitones away.
        // That makes steals and pedal holds under a voice limit that alternates between 16 and 5.
        for (int note = 0; note < 128; note += 3)
        {
            manager->noteOn ((note + round) % 128, 0.7f);
            manager->noteOff ((note + round + 60) % 128);
        }
        manager->setMaxVoices (round % 2 == 0 ? 16 : 5);
        manager->updateFromParams (s);
        manager->process (buffer);
        // The pedal goes up at rounds 4 and 14 and down at rounds 9 and 19.
        if (round % 5 == 4)
            manager->setSustain (round % 10 != 4);
    }
    manager->allNotesOff();
    manager->process (buffer);
    EXPECT_EQ (counter.getAllocations(), 0);
    EXPECT_EQ (counter.getLocks(), 0);
}
} // namespace

//==============================================================================
// Either oscillator alone, at each pan, one oscillator or eight, narrow or wide: each side's level is the centre's
// times the balance law (the far side falls linearly to silence, the near side stays).
TEST_F (VoiceManagerTest, OscillatorPanPlacesTheWholeStackByABalanceLaw)
{
    const auto levels = [this] (int osc, float pan, int unison, float width) {
        SetUp();
        auto s = plainSine();
        // Mix 0 plays oscillator 1 alone and mix 1 plays oscillator 2 alone.
        s.oscMix = osc == 1 ? 0.0f : 1.0f;
        (osc == 1 ? s.osc1Pan : s.osc2Pan) = pan;
        (osc == 1 ? s.osc1UnisonVoices : s.osc2UnisonVoices) = unison;
        (osc == 1 ? s.osc1Width : s.osc2Width) = width;
        apply (s);
        manager->noteOn (69, 1.0f);
        renderStereo (samplesFor (0.02));
        const auto out = renderStereo (4096); // early in the note, while the stack's phases still agree
        return std::pair { signal_measure::rms (out.left), signal_measure::rms (out.right) };
    };

    for (const int osc : { 1, 2 })
        for (const int unison : { 1, 8 })
            for (const float width : { 0.0f, 1.0f })
            {
                const auto centre = levels (osc, 0.0f, unison, width);
                ASSERT_GT (centre.first, 0.05);
                for (const float pan : { -1.0f, -0.5f, 0.5f, 1.0f })
                {
                    SCOPED_TRACE (testing::Message() << "osc " << osc << ", unison " << unison << ", width " << width
                                                     << ", pan " << pan);
                    const auto got = levels (osc, pan, unison, width);
                    // Balance law: at pan 0.5 the left falls to half the centre level while the
                    // right stays at the centre level; at pan -1 the right is silent.
                    const double expected[] = { centre.first * std::min (1.0f, 1.0f - pan),
                                                centre.second * std::min (1.0f, 1.0f + pan) };
                    const double measured[] = { got.first, got.second };
                    for (int side = 0; side < 2; ++side)
                    {
                        // Where silence is expected, a ratio cannot be formed, so an absolute
                        // floor is checked.
                        if (expected[side] == 0.0)
                            EXPECT_LT (measured[side], 1.0e-6) << "side " << side;
                        else
                            EXPECT_NEAR (measured[side] / expected[side], 1.0, 0.05) << "side " << side;
                    }
                }
            }
}

// Oscillator 2 alone (mix 1) on the saw table, synced to oscillator 1 on note 57: whatever its own pitch, the
// output repeats with oscillator 1's period, and its pitch shapes the spectrum instead. Unsynced it would not.
TEST_F (VoiceManagerTest, SyncedOscillatorTwoTakesOscillatorOnesPeriodAndItsPitchSetsTheTimbre)
{
    const auto play = [this] (int mode, int coarse, float fine) {
        auto s = plainSine();
        // Oscillator 2 plays table 1 and is heard alone, so any repeat at 220 Hz comes from the
        // sync.
        s.osc2Table = 1;
        s.oscMix = 1.0f;
        s.oscMixMode = mode;
        s.osc2Coarse = coarse;
        s.osc2Fine = fine;
        return playNote57 (s);
    };
    // How far the signal is from repeating after `lag` samples (0 = a perfect repeat), relative to its level.
    const auto repeatError = [] (const std::vector<float>& x, double lag) {
        double difference = 0.0, power = 0.0;
        const auto whole = static_cast<size_t> (lag);
        const double fraction = lag - static_cast<double> (whole);
        for (size_t i = 0; i + whole + 1 < x.size(); ++i)
        {
            const double later = x[i + whole] + (x[i + whole + 1] - x[i + whole]) * fraction;
            difference += (later - x[i]) * (later - x[i]);
            power += static_cast<double> (x[i]) * x[i];
        }
        return std::sqrt (difference / power);
    };
    // 48000 / 220 gives about 218.18 samples.
    const double period = sampleRate / noteHz (57);
    // Searches lags within 1 % of the period in steps of 0.01 samples, about 437 tries, and keeps
    // the lowest error.
    const auto bestRepeat = [&] (const std::vector<float>& x) {
        std::pair<double, double> best { 0.0, 1.0e9 };
        for (double lag = 0.99 * period; lag <= 1.01 * period; lag += 0.01)
            if (const double e = repeatError (x, lag); e < best.second)
                best = { lag, e };
        return best;
    };
    const auto harmonics = [] (const std::vector<float>& x) {
        std::array<double, 12> h {};
        for (size_t k = 0; k < h.size(); ++k)
            h[k] = signal_measure::toneAmplitude (x.data(), static_cast<int> (x.size()), noteHz (57) * double (k + 1), sampleRate);
        return h;
    };

    struct Case
    {
        int coarse;
        float fine;
        bool freeRepeatsToo; // oscillator 2's own pitch a whole multiple of oscillator 1's
    };
    std::vector<std::array<double, 12>> spectra;
    // Coarse 5, and 7 plus 30 cents, are not whole ratios, so unsynced playback must not repeat at
    // 220 Hz. Coarse 12 is exactly double and 19 is close to triple, so unsynced they repeat too
    // and that check is skipped.
    for (const auto c : { Case { 5, 0.0f, false }, Case { 7, 30.0f, false }, Case { 12, 0.0f, true }, Case { 19, 0.0f, true } })
    {
        SCOPED_TRACE (testing::Message() << "coarse " << c.coarse << ", fine " << c.fine);
        const auto synced = play (static_cast<int> (OscMixMode::Sync), c.coarse, c.fine);
        const auto [lag, error] = bestRepeat (synced);
        EXPECT_LT (error, 0.08);
        // The best lag must lie within 0.4 % of oscillator 1's period.
        EXPECT_NEAR (lag, period, 0.004 * period);
        if (! c.freeRepeatsToo)
            EXPECT_GT (bestRepeat (play (static_cast<int> (OscMixMode::Blend), c.coarse, c.fine)).second, 0.3);
        spectra.push_back (harmonics (synced));
    }

    // The same period, another timbre: the harmonics' pattern moves with oscillator 2's pitch.
    const auto distance = [] (const std::array<double, 12>& a, const std::array<double, 12>& b) {
        double d = 0.0, n = 0.0;
        for (size_t k = 0; k < a.size(); ++k)
        {
            d += (a[k] - b[k]) * (a[k] - b[k]);
            n += a[k] * a[k] + b[k] * b[k];
        }
        return std::sqrt (d / n);
    };
    EXPECT_GT (distance (spectra[0], spectra[3]), 0.3);
    EXPECT_GT (distance (spectra[0], spectra[1]), 0.1);
}

// FM with sines on both at ratio 1.5 on note 57: sidebands at 220 + 330 k Hz and |220 - 330 k| Hz whose levels
// against the carrier's are the Bessel functions' of the index, 8 x OSC Mix; at mix 0 oscillator 1 plays alone.
TEST_F (VoiceManagerTest, FmSidebandsFollowTheIndexOscMixSets)
{
    const auto play = [this] (float mix, float ratio) {
        auto s = plainSine();
        s.oscMixMode = static_cast<int> (OscMixMode::FM);
        s.oscMix = mix;
        s.fmRatio = ratio;
        return playNote57 (s);
    };
    const auto level = [] (const std::vector<float>& x, double hz) {
        return signal_measure::toneAmplitude (x.data(), static_cast<int> (x.size()), hz, sampleRate);
    };

    auto alone = plainSine();
    // Reference for the 'mix 0 plays oscillator 1 alone' check: the same note with FM mode never
    // selected.
    const double aloneLevel = level (playNote57 (alone), 220.0);
    const auto none = play (0.0f, 1.5f);
    EXPECT_NEAR (level (none, 220.0) / aloneLevel, 1.0, 0.03); // each note's own level drift
    EXPECT_LT (level (none, 550.0) / aloneLevel, 1.0e-4);

    for (const float mix : { 0.02f, 0.05f, 0.1f, 0.2f })
    {
        SCOPED_TRACE (testing::Message() << "mix " << mix);
        // The index runs from 0.16 to 1.6.
        const double index = 8.0 * mix;
        const auto x = play (mix, 1.5f);
        const double carrier = level (x, 220.0);
        // Worked case: at index 0.8, J1 / J0 is about 0.3688 / 0.8463, roughly 0.436. That is the
        // expected level of each first sideband against the carrier.
        const double j0 = std::cyl_bessel_j (0.0, index);
        // The first pair; the second (440 and 880 Hz) shares its bins with the harmonics the table's drift brings.
        const double expected = std::cyl_bessel_j (1.0, index) / j0;
        // At ratio 1.5 the modulator is 330 Hz, so the first sidebands are 220 + 330 = 550 Hz and
        // |220 - 330| = 110 Hz.
        EXPECT_NEAR (level (x, 550.0) / carrier, expected, 0.04 * expected + 2.0e-4) << "upper";
        EXPECT_NEAR (level (x, 110.0) / carrier, expected, 0.04 * expected + 2.0e-4) << "lower";
        // 880 Hz is the second upper sideband, 220 + 2 * 330. Its allowance is scaled to the first
        // pair.
        EXPECT_NEAR (level (x, 880.0) / carrier, std::cyl_bessel_j (2.0, index) / j0, 0.1 * expected) << "second";
    }

    // Another ratio puts the first sidebands elsewhere: 220 +- 2.5 x 220 Hz.
    const auto other = play (0.1f, 2.5f);
    // At ratio 2.5 the modulator is 550 Hz. The first sidebands fall at 770 and 330 Hz, and no
    // sideband falls on 550 Hz.
    EXPECT_NEAR (level (other, 770.0) / level (other, 220.0), std::cyl_bessel_j (1.0, 0.8) / std::cyl_bessel_j (0.0, 0.8), 0.02);
    EXPECT_LT (level (other, 550.0) / level (other, 220.0), 3.0e-3);
}

// A note whose FM ratio and depth sweep and whose mode switches between FM, Blend and Sync block by block: no
// sample moves further from the last than the steepest slope the block's settings allow (a sine of amplitude A
// phase-modulated at index I and ratio r moves at most A 2 pi f (1 + I r) / rate a sample; the margin of 3 covers
// the harmonics the table's drift lends the sine and each note's own level drift: steady FM has been seen at 2).
TEST_F (VoiceManagerTest, FmRatioMixAndModeChangesDuringANoteDoNotStep)
{
    auto s = plainSine();
    s.oscMixMode = static_cast<int> (OscMixMode::FM);
    s.fmRatio = 1.0f;
    s.oscMix = 0.0f;
    // The peak of a plain note in this mode at mix 0 gives the amplitude A used in the slope
    // bound.
    const double amplitude = signal_measure::peak (playNote57 (s, 4096));

    SetUp();
    apply (s);
    manager->noteOn (57, 1.0f);
    render (samplesFor (0.05));
    const int modes[] = { 3, 3, 0, 3, 2, 3, 0, 2, 3, 3 };
    // A one-sample render gives the starting point for the sample-to-sample differences.
    double lastIndexTimesRatio = 0.0, lastSample = render (1).back();
    for (int b = 0; b < 80; ++b)
    {
        // Over 80 blocks the ratio sweeps from 1 to 4 and the mix from 0 to 0.4. The mode changes
        // every 8 blocks.
        snapshot.fmRatio = 1.0f + 3.0f * static_cast<float> (b) / 79.0f;
        snapshot.oscMix = 0.4f * static_cast<float> (b) / 79.0f;
        snapshot.oscMixMode = modes[b / 8];
        const double indexTimesRatio = 8.0 * snapshot.oscMix * snapshot.fmRatio;
        // Worked case for the last block: the index is 3.2 and the ratio 4, so 1 + 12.8. The bound
        // is 3 * A * 2 pi * 220 / 48000 * 13.8.
        const double bound = 3.0 * amplitude * 2.0 * M_PI * 220.0 / sampleRate
                             * (1.0 + std::max (indexTimesRatio, lastIndexTimesRatio));
        lastIndexTimesRatio = indexTimesRatio;
        for (const float x : render (blockSize))
        {
            ASSERT_LE (std::abs (x - lastSample), bound) << "block " << b << ", mode " << snapshot.oscMixMode;
            lastSample = x;
        }
    }
}

// One row per destination and source the matrix used to ignore, each measured with the slot and without it; a
// slot at depth 0, or disabled, changes nothing.
TEST_F (VoiceManagerTest, EveryMatrixDestinationAndSourceHasItsEffect)
{
    using Measure = std::function<double()>;
    // Renders 50 ms and drops it, then takes the tone's level over 8192 samples of the chosen
    // channel.
    const auto toneAt = [this] (double hz, bool right = false) -> Measure {
        return [this, hz, right] {
            renderStereo (samplesFor (0.05));
            const auto out = renderStereo (8192);
            const auto& x = right ? out.right : out.left;
            return signal_measure::toneAmplitude (x.data(), 8192, hz, sampleRate);
        };
    };
    // Block levels of two seconds: the rate (Hz) and the depth ((max - min) / (max + min)) of their swing.
    const auto blockLevels = [this] {
        std::vector<float> levels;
        for (int b = 0; b < samplesFor (2.0) / blockSize; ++b)
            levels.push_back (static_cast<float> (signal_measure::rms (render (blockSize))));
        return levels;
    };
    const Measure swingRate = [blockLevels] {
        return signal_measure::frequencyByZeroCrossings (blockLevels(), sampleRate / blockSize);
    };
    const Measure swingDepth = [blockLevels] {
        const auto levels = blockLevels();
        // The first 10 blocks, about 53 ms, are skipped while the attack settles.
        const auto [low, high] = std::minmax_element (levels.begin() + 10, levels.end());
        // For example, an LFO depth of 0.25 against 0.75 moves this ratio by about 3, matching the
        // rows' 2.4 to 3.4.
        return static_cast<double> ((*high - *low) / (*high + *low));
    };
    // Brightness of the note's first 60 ms against 0.5 s later.
    const Measure envelopeSweep = [this] {
        // Ratio of the level from 5 to 65 ms against the last 100 ms of a 0.6 s render. It is
        // larger when the start is brighter.
        const auto x = render (samplesFor (0.6));
        const auto tail = static_cast<int> (x.size()) - samplesFor (0.1);
        return signal_measure::rms (x.data() + samplesFor (0.005), samplesFor (0.06))
               / signal_measure::rms (x.data() + tail, samplesFor (0.1));
    };

    const auto osc2Alone = [] (SynthParamSnapshot& s) { s.oscMix = 1.0f; };
    const auto unisonPair = [] (SynthParamSnapshot& s) {
        s.osc1UnisonVoices = s.osc2UnisonVoices = 2;
        s.osc1Width = s.osc2Width = 0.0f;
    };
    const auto lfoToAmp = [] (int lfo, float rate, float depth) {
        return [=] (SynthParamSnapshot& s, ModMatrix& m) {
            (lfo == 1 ? s.lfo1Rate : s.lfo2Rate) = rate;
            (lfo == 1 ? s.lfo1Depth : s.lfo2Depth) = depth;
            m.setSlot (1, lfo == 1 ? ModSource::LFO1 : ModSource::LFO2, ModDest::Amp, 1.0f, true);
        };
    };
    // Table 1 through a 300 Hz low-pass, with a filter envelope that decays to 0 in 150 ms.
    // Raising its depth opens the start of the note only.
    const auto filterEnvelope = [] (SynthParamSnapshot& s, ModMatrix&) {
        s.osc1Table = 1;
        s.filterType = 0;
        s.filterCutoff = 300.0f;
        s.env1Attack = 0.001f;
        s.env1Decay = 0.15f;
        s.env1Sustain = 0.0f;
    };
    using Setup = std::function<void (SynthParamSnapshot&, ModMatrix&)>;
    const auto snapshotOnly = [] (std::function<void (SynthParamSnapshot&)> f) -> Setup {
        return [f] (SynthParamSnapshot& s, ModMatrix&) { f (s); };
    };
    const Setup nothing = [] (SynthParamSnapshot&, ModMatrix&) {};
    // 50 cents above 440 Hz, about 452.9 Hz.
    const double detunedUp = 440.0 * std::pow (2.0, 50.0 / 1200.0);

    struct Row
    {
        const char* name;
        ModSource source;
        ModDest dest;
        float depth;
        Setup setup;
        Measure measure;
        double low, high; // with the slot / without it
    };
    // Each row's bounds apply to with / without. Oscillator level 0.8 to 0.3 gives 0.375. Detune
    // puts energy at 452.9 Hz where there was almost none, so its ratio must be at least 20. Rate
    // +0.25 takes an LFO from 4 to 8 Hz.
    const Row rows[] = {
        { "OSC1 LEVEL -0.5 takes 0.8 to 0.3", ModSource::Macro1, ModDest::Osc1Level, -0.5f, nothing, toneAt (440), 0.36, 0.39 },
        { "OSC2 LEVEL -0.5 takes 0.8 to 0.3", ModSource::Macro1, ModDest::Osc2Level, -0.5f, snapshotOnly (osc2Alone), toneAt (440), 0.36, 0.39 },
        { "OSC1 PAN +1 silences the left", ModSource::Macro1, ModDest::Osc1Pan, 1.0f, nothing, toneAt (440), 0.0, 1.0e-5 },
        { "OSC2 PAN -1 silences the right", ModSource::Macro1, ModDest::Osc2Pan, -1.0f, snapshotOnly (osc2Alone), toneAt (440, true), 0.0, 1.0e-5 },
        { "OSC1 DETUNE +0.5 spreads a pair 50 cents apart", ModSource::Macro1, ModDest::Osc1Detune, 0.5f, snapshotOnly (unisonPair), toneAt (detunedUp), 20.0, 1.0e9 },
        { "OSC2 DETUNE +0.5 spreads a pair 50 cents apart", ModSource::Macro1, ModDest::Osc2Detune, 0.5f,
          snapshotOnly ([&] (SynthParamSnapshot& s) { unisonPair (s); osc2Alone (s); }), toneAt (detunedUp), 20.0, 1.0e9 },
        { "LFO1 RATE +0.25 doubles the rate", ModSource::Macro1, ModDest::LFO1Rate, 0.25f, lfoToAmp (1, 4.0f, 0.5f), swingRate, 1.9, 2.1 },
        { "LFO2 RATE -0.25 halves the rate", ModSource::Macro1, ModDest::LFO2Rate, -0.25f, lfoToAmp (2, 8.0f, 0.5f), swingRate, 0.47, 0.53 },
        { "LFO1 DEPTH +0.5 takes 0.25 to 0.75", ModSource::Macro1, ModDest::LFO1Depth, 0.5f, lfoToAmp (1, 3.0f, 0.25f), swingDepth, 2.4, 3.4 },
        { "LFO2 DEPTH -0.5 takes 0.75 to 0.25", ModSource::Macro1, ModDest::LFO2Depth, -0.5f, lfoToAmp (2, 3.0f, 0.75f), swingDepth, 0.28, 0.42 },
        { "ENV1 DEPTH +1 sweeps the cutoff open at the start", ModSource::Macro1, ModDest::Env1Depth, 1.0f, filterEnvelope, envelopeSweep, 1.3, 10.0 },
        { "BREATH at 1 into AMP -0.5 halves the level", ModSource::Breath, ModDest::Amp, -0.5f, nothing, toneAt (440), 0.48, 0.52 },
        { "MIDI CC at 1 into AMP -0.5 halves the level", ModSource::MidiCC, ModDest::Amp, -0.5f, nothing, toneAt (440), 0.48, 0.52 },
        { "depth 0 changes nothing", ModSource::Macro1, ModDest::Osc1Level, 0.0f, nothing, toneAt (440), 0.96, 1.04 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto run = [&] (bool withSlot, bool enabled) {
            SetUp();
            matrix = ModMatrix();
            auto s = plainSine();
            // Both levels start at 0.8 and macro 1, breath and expression at 1, so every source
            // row has a known full-scale starting point.
            s.osc1Level = s.osc2Level = 0.8f;
            s.macro1 = 1.0f;
            s.breath = 1.0f;
            s.expression = 1.0f;
            row.setup (s, matrix);
            // Without the slot the matrix stays empty. With it, the slot goes in after row.setup,
            // which may already have filled slot 1.
            if (withSlot)
                matrix.setSlot (0, row.source, row.dest, row.depth, enabled);
            apply (s);
            manager->noteOn (69, 1.0f);
            return row.measure();
        };
        const double without = run (false, false);
        const double with = run (true, true);
        // If the unmodulated level is 0 the ratio is 0, which fails every row whose low bound is
        // above 0.
        const double ratio = without > 0.0 ? with / without : 0.0;
        EXPECT_GE (ratio, row.low) << with << " against " << without;
        EXPECT_LE (ratio, row.high) << with << " against " << without;
        // A disabled slot must land within 4 % of the larger level of the unmodulated run. Depth 0
        // is skipped because its row already checks that.
        if (row.depth != 0.0f)
            EXPECT_NEAR (run (true, false), without, 0.04 * std::max (with, without)) << "a disabled slot changes nothing";
    }
}
