#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class OstrelWaveAudioProcessor;

// Placeholder until the browser is built.
class PresetBrowser : public juce::Component
{
public:
    explicit PresetBrowser (OstrelWaveAudioProcessor& processor);
    ~PresetBrowser() override;

    void refresh();

    std::function<void (int)> onPresetLoaded;
    std::function<void()> onClose;

private:
    OstrelWaveAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
