#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Effects/Chorus.h"
#include "Effects/Delay.h"
#include "Effects/Distortion.h"
#include "Effects/Reverb.h"
#include "Engine/ModMatrix.h"
#include "Engine/SynthParamSnapshot.h"
#include "Engine/VoiceManager.h"
#include "Engine/WavetableBank.h"
#include "Presets/PresetManager.h"
#include "Processor/MidiLearnTarget.h"
#include "Processor/MidiMappingTable.h"
#include "Processor/ParameterIndex.h"
#include "Processor/SoundOffFade.h"

#include <array>
#include <atomic>
#include <utility>
#include <vector>

class OstrelWaveAudioProcessor : public juce::AudioProcessor
{
public:
    OstrelWaveAudioProcessor();
    ~OstrelWaveAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    // Asks for every voice to end and every effect to be cleared before the next block: a host may call this on
    // another thread than the one it processes on.
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Fills the engine's per-block record from the cached raw values; reads only.
    SynthParamSnapshot buildSnapshot() const;

    // Sets the parameter mapped to a controller (0..127) to a normalised value and tells the host. Audio thread.
    void applyMidiCC (int controller, float normalisedValue);

    // Learn mode on or off (message thread); switching it off drops a waiting target.
    void setMidiLearnActive (bool shouldBeActive);

    // The engine, read-only, for displays and tests.
    const VoiceManager& getVoiceManager() const noexcept { return voiceManager; }
    double getHostBpm() const noexcept { return hostBpm.load (std::memory_order_relaxed); }
    float getModWheel() const noexcept { return modWheel.load (std::memory_order_relaxed); }
    float getAftertouch() const noexcept { return aftertouch.load (std::memory_order_relaxed); }
    float getBreath() const noexcept { return breath.load (std::memory_order_relaxed); }
    float getExpression() const noexcept { return expression.load (std::memory_order_relaxed); }

    juce::AudioProcessorValueTreeState apvts;
    PresetManager presetManager;

    // Shared with the editor; see tickAutoPlay.
    std::atomic<bool> autoPlayEnabled { false };
    std::atomic<int> autoPlayNote { -1 };
    // Set by the editor when auto-play is switched off; the audio thread releases every voice at its next block.
    std::atomic<bool> allNotesOffRequested { false };

    // MIDI learn. The editor writes the flag and the target and reads the table; the audio thread takes the
    // target and reads the table, all without locks.
    std::atomic<bool> midiLearnActive { false };

private:
    const ParameterIndex parameterIndex; // declared before the learn state, which refers to it

public:
    MidiLearnTarget midiLearnTarget { parameterIndex };
    MidiMappingTable midiMappings { parameterIndex };

    WavetableBank wavetableBank;

private:
    using RawValue = std::atomic<float>*;

    struct OscParams { RawValue table {}, position {}, coarse {}, fine {}, level {}, pan {}, unison {}, detune {}, phaseMode {}, wtMode {}; };
    struct EnvParams { RawValue attack {}, decay {}, sustain {}, hold {}, release {}, curve {}, depth {}, loop {}, velSens {}; };
    struct LfoParams { RawValue shape {}, rate {}, tempoSync {}, syncDiv {}, phase {}, trigger {}, fade {}, depth {}, target {}; };

    void cacheParamPointers();

    void updateHostTempo();
    void applyVoiceSettings();
    void handleMidi (const juce::MidiBuffer& midi);
    void handleMidiMessage (const juce::MidiMessage& message);
    void handleController (int controller, int value);
    void learnController (int controller);
    void tickAutoPlay (int numSamples);
    void releaseAutoPlayNote();
    void updateMatrixSlots();
    void updateFXFromParams();
    float reverbMix() const;
    void render (juce::AudioBuffer<float>& buffer);
    void renderSlice (juce::AudioBuffer<float>& slice);
    void allSoundOff();
    void clearEffects();
    double effectsTailSeconds() const;
    using SavedValues = std::vector<std::pair<juce::RangedAudioParameter*, float>>;
    SavedValues savedValuesIn (const juce::ValueTree& state) const;
    void settleRestoredValues (const SavedValues& saved);
    void writeValuesIntoTree();

    ModMatrix modMatrix;
    VoiceManager voiceManager;
    Distortion distortion;
    Chorus chorus;
    Delay delay;
    RQReverb reverb;

    // Atomic because getTailLengthSeconds may read them on any thread; written by the audio thread and prepare.
    std::atomic<double> hostBpm { 120.0 };
    // Written by the audio thread; atomic so that a display or a test on another thread may read them.
    std::atomic<float> modWheel { 0.0f };
    std::atomic<float> aftertouch { 0.0f };
    std::atomic<float> breath { 0.0f };     // CC 2, the matrix source BREATH
    std::atomic<float> expression { 0.0f }; // CC 11, the matrix source MIDI CC
    float pitchBendRange = 2.0f;
    int autoPlaySampleCounter = 0;
    int autoPlayStep = 0;
    std::atomic<double> preparedSampleRate { 44100.0 }; // the rate given to prepareToPlay, which every host passes there
    int preparedBlockSize = 0;                           // 0 until prepareToPlay
    SoundOffFade soundOffFade;
    std::atomic<bool> resetRequested { false };

    // Raw-value pointers, in layout order; the matrix slots are regrouped by kind.
    OscParams osc1Params, osc2Params;
    RawValue osc1Width {}, osc2Width {}, pitchEnvAttack {}, pitchEnvAmount {}, oscMix {}, oscMixMode {}, fmRatio {};
    RawValue filterType {}, filterCutoff {}, filterRes {}, filterDrive {}, filterKeyTrack {}, filterVelTrack {}, filterRoute {};
    RawValue subLevel {}, subOctave {}, noiseLevel {}, noiseColor {};
    EnvParams env1Params, env2Params, env3Params;
    LfoParams lfo1Params, lfo2Params;
    std::array<RawValue, 12> modSourceParams {}, modDestParams {}, modDepthParams {}, modEnabledParams {};
    std::array<RawValue, 4> macroParams {};
    RawValue voicePoly {}, voiceGlide {}, voiceGlideMode {}, voicePitchBend {}, masterTune {}, masterVolume {};
    RawValue fx1Type {}, fx1Param1 {}, fx1Param2 {}, fx1Param3 {};
    RawValue fx2Type {}, fx2Param1 {}, fx2Param2 {}, fx2Param3 {};
    RawValue fx3Type {}, fx3Param1 {}, fx3Param2 {}, fx3Param3 {}, fx3Sync {};
    RawValue fx4Param1 {}, fx4Param2 {}, fx4Param3 {}, fx4Param4 {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelWaveAudioProcessor)
};
