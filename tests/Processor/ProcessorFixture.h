#pragma once

// A prepared processor driven block by block, with parameters set by real value and MIDI handed in per block.
#include "PluginProcessor.h"
#include "common/SignalMeasure.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

class ProcessorFixture : public ::testing::Test
{
protected:
    void prepare (double rate = 48000.0, int block = 512)
    {
        sampleRate = rate;
        blockSize = block;
        processor.prepareToPlay (rate, block);
        buffer.setSize (2, block);
    }

    void SetUp() override { prepare(); }

    void setParam (const juce::String& id, float realValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    float param (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    // One block; returns the left channel.
    std::vector<float> block (std::initializer_list<juce::MidiMessage> messages = {})
    {
        juce::MidiBuffer midi;
        for (const auto& message : messages)
            midi.addEvent (message, 0);
        buffer.setSize (2, blockSize, false, false, true);
        processor.processBlock (buffer, midi);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize };
    }

    // `seconds` of blocks, the messages in the first; returns the left channel.
    std::vector<float> play (double seconds, std::initializer_list<juce::MidiMessage> messages = {})
    {
        std::vector<float> out = block (messages);
        while (static_cast<double> (out.size()) < seconds * sampleRate)
        {
            const auto next = block();
            out.insert (out.end(), next.begin(), next.end());
        }
        return out;
    }

    // Level of the last `seconds` of a rendering.
    double tailRms (const std::vector<float>& x, double seconds) const
    {
        const auto n = std::min (x.size(), static_cast<size_t> (seconds * sampleRate));
        return signal_measure::rms (x.data() + x.size() - n, static_cast<int> (n));
    }

    // Oscillator 1 on the sine table, oscillator 2 silent, every effect dry.
    void plainSine()
    {
        setParam ("osc2_level", 0.0f);
        for (const char* mix : { "fx1_param3", "fx2_param3", "fx3_param3", "fx4_param4" })
            setParam (mix, 0.0f);
    }

    int activeVoices() const { return processor.getVoiceManager().getNumActiveVoices(); }

    // Some voice plays this note and has not been released.
    bool holds (int note) const
    {
        const auto& voices = processor.getVoiceManager();
        for (int i = 0; i < VoiceManager::numVoices; ++i)
            if (voices.getVoice (i).active && ! voices.getVoice (i).released && voices.getVoice (i).note == note)
                return true;
        return false;
    }

    static juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
    static juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }
    static juce::MidiMessage cc (int controller, int value) { return juce::MidiMessage::controllerEvent (1, controller, value); }

    OstrelWaveAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    double sampleRate = 48000.0;
    int blockSize = 512;
};
