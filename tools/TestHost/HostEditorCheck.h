#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>

// Opens the hosted plug-in's editor the way a DAW does (the VST3 view inside a window of the host's), idles the
// message loop with it open, closes and reopens it, and takes a screenshot of the X screen it sits on; then recalls a
// preset under a host's lock with an editor attached to the host's run loop and after it was removed. Needs an
// X display (run under xvfb-run).
class HostEditorCheck
{
public:
    HostEditorCheck (juce::File bundleToLoad, juce::File screenshotFile);

    int run (std::ostream& out); // exit code: 0 when every check passed

private:
    juce::String openAndIdle (juce::AudioPluginInstance& instance, bool takeScreenshot);
    juce::String checkScreenshot (const juce::Image& shot) const;
    // Through the VST3 interfaces, with a run loop of the host's own (HostEditorRecall.cpp).
    juce::String checkRecallAroundTheEditor();

    juce::File bundle, screenshot;
    juce::StringArray problems;
};
