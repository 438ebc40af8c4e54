#pragma once

#include "FiniteSlider.h"
#include "RepaintWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

class OstrelWaveAudioProcessor;

// The filter and amplitude envelopes' panel: a row of five knobs and a curve menu for each, and a graph of the
// envelope its tabs choose, redrawn at 30 Hz so that it follows automation and presets.
class EnvelopeSection : public juce::Component, private juce::Timer
{
public:
    explicit EnvelopeSection (OstrelWaveAudioProcessor& processor);
    ~EnvelopeSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Where the graph's lines go for one envelope in `area`. Times that are negative or not finite count as 0,
    // so every break point lies inside the area.
    struct Shape
    {
        float total = 0.0f;                // seconds the width stands for; the sustain stage counts 0.15 s
        float top = 0.0f, bottom = 0.0f;   // the peak and the floor
        float sustainY = 0.0f;             // the sustain level's height
        std::array<float, 4> breakX {};    // ends of attack, hold, decay and the drawn sustain
        bool drawn = false;                // false when the total is too short to draw
    };
    static Shape adsrShape (juce::Rectangle<float> area, float attack, float hold, float decay, float sustain,
                            float release) noexcept;

    // The envelope the graph shows: 0 the filter envelope, 1 the amplitude envelope.
    int shownEnvelope() const noexcept { return currentEnv; }

private:
    struct EnvRawValues
    {
        std::atomic<float>* attack = nullptr;
        std::atomic<float>* decay = nullptr;
        std::atomic<float>* sustain = nullptr;
        std::atomic<float>* hold = nullptr;
        std::atomic<float>* release = nullptr;
        std::atomic<float>* depth = nullptr;
    };

    void timerCallback() override;
    void iniKnob (juce::Slider& knob, juce::Label& caption);
    void iniCombo (juce::ComboBox& menu);
    void initTabs();
    void initCurveMenu (juce::ComboBox& menu, juce::Label& caption, const juce::String& parameterId);
    void attachEnvelope (const juce::String& prefix, std::array<FiniteSlider, 5>& knobs, juce::ComboBox& curveBox,
                         std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 5>& attachments,
                         std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>& curveAttachment);
    EnvRawValues fetchRawValues (const juce::String& prefix, bool withDepth) const;
    void showEnv (int index);
    void drawADSR (juce::Graphics&, juce::Rectangle<float> area, float attack, float hold, float decay, float sustain,
                   float release, juce::Colour colour);

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    OstrelWaveAudioProcessor& processor;
    int currentEnv = 0;
    std::array<juce::TextButton, 2> tabButtons;
    std::array<FiniteSlider, 5> env1Knobs;
    std::array<juce::Label, 5> env1Labels;
    juce::ComboBox env1CurveBox;
    juce::Label env1CurveLabel;
    std::array<FiniteSlider, 5> env2Knobs;
    std::array<juce::Label, 5> env2Labels;
    juce::ComboBox env2CurveBox;
    juce::Label env2CurveLabel;

    // Declared after the controls they bind, so they are released first.
    std::array<std::unique_ptr<SliderAttachment>, 5> env1Attachments, env2Attachments;
    std::array<std::unique_ptr<ComboBoxAttachment>, 2> curveAttachments;

    std::array<EnvRawValues, 2> envValues {};
    RepaintWatch<7> drawnFrom;
    juce::Label titleLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeSection)
};
