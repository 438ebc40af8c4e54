#pragma once

#include "SynthParamSnapshot.h"
#include "Voice.h"
#include "WavetableBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

enum class GlideMode : int
{
    Always = 0,
    Legato = 1
};

enum class OscMixMode : int
{
    Blend = 0,
    Ring = 1,
    Sync = 2,
    FM = 3
};

enum class FilterRoute : int
{
    Osc1And2 = 0,
    Osc1 = 1,
    Osc2 = 2
};

enum class LFOTarget : int
{
    None = 0,
    WTPosition = 1,
    OscMix = 2,
    FilterCutoff = 3,
    OtherLFORate = 4,
    FilterEnvAmount = 5,
    AmpEnvAttack = 6
};

// Sixteen voices: note allocation, stealing, glide, sustain, and the block render.
class VoiceManager
{
public:
    static constexpr int numVoices = 16;

    VoiceManager();

    // Ends every voice: a note sounding now would not keep its pitch, envelope times or filter state across a new
    // rate or block size. Called while processing is stopped.
    void prepare (double sampleRate, int blockSize);

    // Frees every voice at once and forgets the notes the pedal holds; the next block starts from silence.
    void reset();

    void setMaxVoices (int count);
    void setGlideTime (float seconds);
    void setGlideMode (GlideMode mode);
    void setPitchBend (float semitones);
    void setSustain (bool down);
    void setModMatrix (const ModMatrix* matrixToUse);

    void noteOn (int note, float velocity);
    void noteOff (int note);
    // Releases every note for good: looping envelopes stop looping and notes waiting for a stolen voice never start.
    void allNotesOff();
    // Every voice fades out over the steal fade and is freed; notes waiting for a stolen voice never start.
    void allSoundOff();

    void updateFromParams (const SynthParamSnapshot& snapshot);

    // Adds every sounding voice into channels 0 and 1 (those that exist).
    void process (juce::AudioBuffer<float>& buffer);

    static float midiNoteToHz (int note, float semitones, float cents);

    // Read-only views for inspection (tests, meters); the engine itself never needs them.
    int getMaxVoices() const noexcept { return maxVoices; }
    const Voice& getVoice (int index) const
    {
        jassert (juce::isPositiveAndBelow (index, numVoices));
        return voices[static_cast<size_t> (juce::jlimit (0, numVoices - 1, index))];
    }
    int getNumActiveVoices() const noexcept;

    // Not owned; written once by the owner after construction.
    const WavetableBank* bank = nullptr;

private:
    void applyParamsToVoice (Voice& voice, const SynthParamSnapshot& s) const;
    void activateVoice (Voice& voice, int note, float velocity, bool glide);
    Voice* findFreeVoice();
    Voice* stealVoice();
    void releaseNote (int note);
    void retireVoicesAboveLimit();
    static void fadeOutAndFree (Voice& voice);
    static void endForGood (Voice& voice);
    static bool restsAfterLoop (const Voice& voice);

    // One voice's oscillator settings for a block, worked out with its modulation.
    struct OscillatorBlock
    {
        float mix = 0.0f;
        float pan1 = 0.0f, pan2 = 0.0f;
        OscillatorCoupling::Block coupling;
    };

    void renderChunk (float* left, float* right, int numSamples);
    Voice::SampleFactors setUpVoiceBlock (Voice& voice, int numSamples, OscillatorBlock& oscillators);
    void applyOscillatorDestinations (Voice& voice, OscillatorBlock& oscillators) const;
    bool rendersOsc2 (const OscillatorBlock& oscillators) const;
    void renderOscillators (Voice* const* rendering, const OscillatorBlock* blocks, size_t count, int numSamples) const;
    void mixOscillators (Voice& voice, int numSamples, float mix) const;
    void mixCoupled (Voice& voice, int numSamples, const OscillatorCoupling::Block& coupling) const;
    static void runFilters (Voice* const* rendering, size_t count, int numSamples);
    void finishVoiceBlock (Voice& voice);

    std::array<Voice, numVoices> voices;
    int maxVoices = 8;
    float glideTime = 0.0f;
    float pitchBend = 0.0f;
    GlideMode glideMode = GlideMode::Legato;
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool sustainDown = false;
    juce::Array<int> sustainedNotes;
    const ModMatrix* matrix = nullptr;
    SynthParamSnapshot params;
    float fadeInStep = 0.0f;
    float stealFadeStep = 0.0f;

    // Room for every MIDI note, so a note-off under the pedal never allocates.
    static constexpr int sustainedNotesCapacity = 128;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceManager)
};
