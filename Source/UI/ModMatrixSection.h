#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "FiniteSlider.h"

#include <array>
#include <memory>

class OstrelWaveAudioProcessor;

// The twelve matrix slots as rows of number, enable switch, source menu, destination menu and depth fader, all
// bound to the slot parameters. Its geometry follows its own size, so it works wherever the editor shows it.
class ModMatrixSection : public juce::Component
{
public:
    static constexpr int numRows = 12;

    // Labels of the matrix sources and destinations, in index order; the menus list them as item ID index + 1.
    static const juce::StringArray SRC_NAMES;
    static const juce::StringArray DST_NAMES;

    explicit ModMatrixSection (OstrelWaveAudioProcessor& processor);
    ~ModMatrixSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void setUpRow (int row);

    OstrelWaveAudioProcessor& processor;
    std::array<juce::ComboBox, numRows> sourceBoxes;
    std::array<juce::ComboBox, numRows> destBoxes;
    std::array<FiniteSlider, numRows> depthSliders;
    std::array<juce::ToggleButton, numRows> enableButtons;
    std::array<juce::Label, numRows> rowLabels;
    // Declared after the controls, so they let go of them first.
    std::array<std::unique_ptr<SliderAttachment>, numRows> depthAttachments;
    std::array<std::unique_ptr<ComboBoxAttachment>, numRows> sourceAttachments;
    std::array<std::unique_ptr<ComboBoxAttachment>, numRows> destAttachments;
    std::array<std::unique_ptr<ButtonAttachment>, numRows> enableAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModMatrixSection)
};
