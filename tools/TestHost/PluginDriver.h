#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

// Drives one hosted plug-in instance the way a DAW does: parameters by string ID, MIDI into blocks, audio out,
// and the plug-in's own state block inside the host's VST3 state wrapping.
class PluginDriver
{
public:
    PluginDriver (std::unique_ptr<juce::AudioPluginInstance> instance, double sampleRate, int blockSize);
    ~PluginDriver();

    juce::AudioPluginInstance& getInstance() noexcept { return *plugin; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    // The hosted parameter whose VST3 ID is the wrapper's hash of this string ID; null when there is none.
    juce::AudioProcessorParameter* findParameter (const juce::String& id) const;
    // The plug-in's own 156 parameters, in host order (not the wrapper's bypass or MIDI controller ones).
    std::vector<juce::AudioProcessorParameter*> getOwnParameters() const;

    // Sets a parameter from its text as the plug-in shows it ("0", "LP24", "On"); false when it is missing.
    bool setParameterText (const juce::String& id, const juce::String& text);
    bool setParameterNormalised (const juce::String& id, float value);

    // Renders numSamples in blocks of the prepared size; `midi` goes into the first block. Returns both channels.
    struct Audio { std::vector<float> left, right; };
    Audio render (int numSamples, const juce::MidiBuffer& midi = {});
    Audio renderSeconds (double seconds, const juce::MidiBuffer& midi = {});

    // One block of exactly this many samples, into a buffer the caller owns.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // The component's state block as the host keeps it: the plug-in's own state and the wrapper's trailer.
    juce::MemoryBlock getComponentState();
    // The plug-in's own state block (the host's wrapping and the wrapper's trailer removed), and its XML.
    juce::MemoryBlock getProcessorState();
    std::unique_ptr<juce::XmlElement> getProcessorStateXml();
    // Hands a block to the plug-in's component through the host's VST3 state, byte for byte as it is given.
    void setProcessorState (const juce::MemoryBlock& state);
    void setProcessorStateXml (const juce::XmlElement& xml);
    // Hands a block straight to the plug-in's component through a stream that tells its size and answers each read
    // with at most `pieceSize` bytes, as some hosts' streams do; false when the component refuses it.
    bool setComponentStateInPieces (const juce::MemoryBlock& state, size_t pieceSize);

    // Real (not normalised) parameter values as the plug-in's own state holds them, by ID.
    juce::StringPairArray getStateValues();

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    double sampleRate;
    int blockSize;
};

// MIDI helpers for the checks.
juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages);

// A preset file's parameters in the form of the plug-in's saved state; null, with the reason in `error`, when
// the file is missing or not a preset.
std::unique_ptr<juce::XmlElement> presetAsState (const juce::File& preset, juce::String& error);
