#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "FiniteSlider.h"

#include <array>
#include <atomic>
#include <memory>

class OstrelWaveAudioProcessor;

// SUB OSC: sub level, noise level and colour knobs with the sub oscillator's octave button; CHARACTER: faders for
// the first three macros. The octave button follows "sub_octave" however it changes, polled at 30 Hz on the
// message thread, so nothing is registered on the processor that the audio thread could call into.
class MacroSection : public juce::Component, private juce::Timer
{
public:
    static constexpr int numMacros = 3;

    explicit MacroSection (OstrelWaveAudioProcessor& processor);
    ~MacroSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows the current "sub_octave" value on the octave button.
    void updateOctBtn();

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void timerCallback() override;
    void setUpKnob (juce::Slider& knob, juce::Label& caption);
    void setUpFader (int index);
    void toggleSubOctave();
    int currentSubOctave() const;

    OstrelWaveAudioProcessor& processor;
    FiniteSlider subKnob, noiseKnob, colorKnob;
    juce::Label subLabel { {}, "SUB" }, noiseLabel { {}, "NOISE" }, colorLabel { {}, "COLOR" };
    juce::TextButton octaveButton { "-1" };
    const std::atomic<float>* subOctaveValue = nullptr;
    std::array<FiniteSlider, numMacros> macroFaders;
    std::array<juce::Label, numMacros> macroLabels;
    // Declared after the controls, so they let go of them first.
    std::unique_ptr<SliderAttachment> subAttachment, noiseAttachment, colorAttachment;
    std::array<std::unique_ptr<SliderAttachment>, numMacros> macroAttachments;

    int shownSubOctave = -1; // what the button shows; -1 until first shown

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroSection)
};
