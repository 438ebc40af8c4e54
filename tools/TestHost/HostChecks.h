#pragma once

#include "PluginDriver.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <ostream>

// Runs named checks against a freshly loaded plug-in instance and counts the results.
class HostChecks
{
public:
    // The factory folder, when given, is played preset by preset.
    explicit HostChecks (juce::File bundleToLoad, juce::File factoryPresetFolder = {});

    void runAll();
    int report (std::ostream& out) const; // exit code: 0 when every check passed

private:
    using Instance = std::unique_ptr<juce::AudioPluginInstance>;

    Instance createInstance (double sampleRate, int blockSize, juce::String& error);
    // A prepared instance behind a driver; null (with the reason in `error`) when it cannot be made.
    std::unique_ptr<PluginDriver> createDriver (double sampleRate, int blockSize, juce::String& error);
    void check (const juce::String& name, const std::function<juce::String()>& body); // body returns "" on success

    juce::String checkDescription();
    juce::String checkBusesAndProperties();
    juce::String checkParameters();
    juce::String checkRender();

    // Sound and MIDI, measured on the output (HostSoundChecks.cpp). The plain-sine instance plays oscillator 1's
    // sine with every effect dry; null, with the reason in `problem`, when it cannot be made.
    std::unique_ptr<PluginDriver> createPlainSineDriver (juce::String& problem);
    juce::String checkPitch();
    juce::String checkNoteOffReleases();
    juce::String checkPitchWheel();
    juce::String checkSustainPedal();
    juce::String checkModWheel();
    juce::String checkLoopingNoteEnds();
    juce::String checkSoundOffAndReset();

    // Levels a player meets (HostLevelChecks.cpp).
    juce::String checkFreshAndInitAreHeard();
    juce::String checkFactorySingleNotes();

    // State through the host (HostStateChecks.cpp).
    juce::String checkLearnedMappingFromState();
    juce::String checkStateRoundTrip();
    juce::String checkStateTails();
    juce::String checkStateInPieces();

    // Through the VST3 interfaces themselves (HostVst3Checks.cpp).
    juce::String checkPresetLoadUnderHostLock();
    juce::String checkParameterInfo();

    // Robustness (HostStressChecks.cpp).
    juce::String checkRatesAndBlockSizes();
    juce::String checkParametersWhileProcessing();

    juce::File bundle, factoryFolder;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    juce::StringArray passed, failed, notes; // notes: figures worth reading whatever the outcome
};
