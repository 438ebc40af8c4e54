#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OstrelWaveAudioProcessor;

// Placeholder until the panel is built: it paints nothing, so the background art shows through.
class FXSection : public juce::Component
{
public:
    explicit FXSection (OstrelWaveAudioProcessor& processor);
    ~FXSection() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXSection)
};
