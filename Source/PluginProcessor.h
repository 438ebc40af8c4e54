#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Engine/SynthParamSnapshot.h"

#include <array>
#include <atomic>

class OstrelWaveAudioProcessor : public juce::AudioProcessor
{
public:
    OstrelWaveAudioProcessor();
    ~OstrelWaveAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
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

    juce::AudioProcessorValueTreeState apvts;

private:
    using RawValue = std::atomic<float>*;

    struct OscParams { RawValue table {}, position {}, coarse {}, fine {}, level {}, pan {}, unison {}, detune {}, phaseMode {}, wtMode {}; };
    struct EnvParams { RawValue attack {}, decay {}, sustain {}, hold {}, release {}, curve {}, depth {}, loop {}, velSens {}; };
    struct LfoParams { RawValue shape {}, rate {}, tempoSync {}, syncDiv {}, phase {}, trigger {}, fade {}, depth {}, target {}; };

    void cacheParamPointers();

    double hostBpm = 120.0;
    float modWheel = 0.0f;
    float aftertouch = 0.0f;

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
