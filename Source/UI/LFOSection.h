#pragma once

#include "FiniteSlider.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

class OstrelWaveAudioProcessor;

// The two LFOs' panel: an animated preview of the LFO its tabs choose, and for each LFO a row of menus with a
// SYNC toggle and a row of knobs, RATE and DIV sharing one place.
class LFOSection : public juce::Component, private juce::Timer
{
public:
    explicit LFOSection (OstrelWaveAudioProcessor& processor);
    ~LFOSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // One preview value for a shape index at a phase in cycles; 0 for shapes the preview draws flat.
    static float lfoSample (int shape, float phase) noexcept;

    static constexpr int numPreviewPoints = 128;
    using PreviewPoints = std::array<juce::Point<float>, numPreviewPoints>;

    // The preview's curve and playhead column for a shape, a speed (cycles per unit of animation time) and the
    // animation clock; finite and inside `area` whatever the values.
    static PreviewPoints previewCurve (int shape, float speed, float time, juce::Rectangle<float> area) noexcept;
    static float playheadX (float speed, float time, juce::Rectangle<float> area) noexcept;

    // The LFO the preview shows, 0 or 1.
    int shownLFO() const noexcept { return currentLFO; }

private:
    // One LFO's controls, in the order the knob row and the menu row show them.
    enum Knob { rateKnob, depthKnob, phaseKnob, fadeKnob, divKnob, numKnobs };
    enum Menu { shapeMenu, triggerMenu, targetMenu, numMenus };

    void timerCallback() override;
    void iniKnob (juce::Slider& knob, juce::Label& caption);
    void iniCombo (juce::ComboBox& menu);
    void initTab (juce::TextButton& tab, int index);
    void initSync (juce::TextButton& toggle);
    void initTitle();
    void attachLFO (int lfo);
    void layOutLFO (int lfo, int menuCaptionY, int menuY, int knobY, int knobCaptionY);
    void showLFO (int index);
    void drawLFOPreview (juce::Graphics& g, juce::Rectangle<int> area) const;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    OstrelWaveAudioProcessor& processor;
    int currentLFO = 0;
    juce::TextButton lfo1Tab { "LFO 1" }, lfo2Tab { "LFO 2" };
    std::array<std::array<FiniteSlider, numKnobs>, 2> knobs;
    std::array<std::array<juce::Label, numKnobs>, 2> knobCaptions;
    std::array<std::array<juce::ComboBox, numMenus>, 2> menus;
    std::array<juce::TextButton, 2> syncToggles;
    std::array<std::array<juce::Label, numMenus>, 2> menuCaptions;

    // Declared after the controls they bind, so they are released first.
    std::array<std::array<std::unique_ptr<SliderAttachment>, numKnobs>, 2> knobAttachments;
    std::array<std::array<std::unique_ptr<ComboBoxAttachment>, numMenus>, 2> menuAttachments;
    std::array<std::unique_ptr<ButtonAttachment>, 2> syncAttachments;

    float animTime = 0.0f;
    std::atomic<float>* lfo1ShapeValue = nullptr;
    std::atomic<float>* lfo2ShapeValue = nullptr;
    std::atomic<float>* lfo1RateValue = nullptr;
    std::atomic<float>* lfo2RateValue = nullptr;
    juce::Label titleLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOSection)
};
