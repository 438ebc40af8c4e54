#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OstrelWaveAudioProcessor;

// Placeholder until the panel is built: it paints nothing, so the background art shows through.
class WavetableDisplay : public juce::Component
{
public:
    explicit WavetableDisplay (OstrelWaveAudioProcessor& processor);
    ~WavetableDisplay() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableDisplay)
};
