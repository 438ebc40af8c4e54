#pragma once

#include "FiniteSlider.h"
#include "RepaintWatch.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

class OstrelWaveAudioProcessor;

// One wavetable oscillator's panel: its knobs and combos, the table-family buttons, SCAN and LOAD WAV. The
// buttons never take a toggle state; a 30 Hz timer recolours them from the parameters they select.
class OscSection : public juce::Component, public juce::Timer
{
public:
    OscSection (OstrelWaveAudioProcessor& owner, const juce::String& parameterPrefix, juce::Colour accentColour);
    ~OscSection() override;

    // Opens the chooser for a file to import into this oscillator's user table.
    void triggerWavLoad();

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int numFamilies = 7;
    static constexpr int numKnobs = 9;
    static constexpr int numCombos = 3;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void timerCallback() override;

    bool isOsc1() const { return prefix == "osc1"; }
    bool hasKnob (int index) const;
    int ownUserTable() const { return isOsc1() ? 9 : 10; }

    void setUpKnobs();
    void setUpButtons();
    void setUpTitle();
    void setUpCombos();
    void attachControls();
    void setUpSelector (juce::TextButton& button, float onAlpha);

    void writeParameter (const juce::String& id, float realValue);
    void toggleScan();
    void importFile (const juce::File& file);
    void showSelection (juce::TextButton& button, bool selected, float selectedFillAlpha, juce::Colour unselectedText);

    OstrelWaveAudioProcessor& processor;
    const juce::String prefix;
    const juce::Colour accent;

    std::array<juce::TextButton, numFamilies> familyButtons;
    std::atomic<float>* tableValue = nullptr;
    juce::TextButton scanButton { "SCAN" };
    std::atomic<float>* wtModeValue = nullptr;
    juce::TextButton loadWavButton { "LOAD WAV" };
    RepaintWatch<2> selectionShown; // the table and mode the buttons' colours show
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Label titleLabel;

    std::array<FiniteSlider, numKnobs> knobs;
    std::array<juce::ComboBox, numCombos> combos;
    std::array<juce::Label, numKnobs + numCombos> captions;

    std::array<std::unique_ptr<SliderAttachment>, numKnobs> knobAttachments;
    std::array<std::unique_ptr<ComboBoxAttachment>, numCombos> comboAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscSection)
};
