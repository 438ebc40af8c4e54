/*
 * Builds a juce::AudioProcessor whose only state is an AudioProcessorValueTreeState made from the
 * plug-in's own parameter layout, so parameters can be looked up and read without the real
 * processor. Every other override returns a fixed answer or does nothing.
 */
#pragma once

#include "PluginProcessor.h"

// A bare processor that carries the plug-in's parameter tree and nothing else: for code that needs the
// parameters (presets, tools) without the engine, the effects or the wavetable bank.
class ParameterTreeHost : public juce::AudioProcessor
{
public:
    // No undo manager is attached, and the layout comes from the plug-in's static factory, so IDs
    // and ranges match the plug-in's.
    ParameterTreeHost()
        : apvts (*this, nullptr, "Parameters", OstrelWaveAudioProcessor::createParameterLayout())
    {
    }

    const juce::String getName() const override { return "ParameterTreeHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // Processing does nothing; the using-declaration keeps the base class's other processBlock
    // overloads visible.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Dereferences getParameter's result directly, so the ID must exist in the layout.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *apvts.getParameter (id); }
    // Maps the stored normalised value back into the parameter's own range: on a linear 0..100
    // range, normalised 0.25 gives 25.
    float realValue (const juce::String& id) { auto& p = parameter (id); return p.convertFrom0to1 (p.getValue()); }

    juce::AudioProcessorValueTreeState apvts;
};
