#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <ostream>

// Runs named checks against a freshly loaded plug-in instance and counts the results.
class HostChecks
{
public:
    explicit HostChecks (juce::File bundleToLoad);

    void runAll();
    int report (std::ostream& out) const; // exit code: 0 when every check passed

private:
    using Instance = std::unique_ptr<juce::AudioPluginInstance>;

    Instance createInstance (double sampleRate, int blockSize, juce::String& error);
    void check (const juce::String& name, const std::function<juce::String()>& body); // body returns "" on success

    juce::String checkDescription();
    juce::String checkBusesAndProperties();
    juce::String checkParameters();
    juce::String checkRender();

    juce::File bundle;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    juce::StringArray passed, failed;
};
