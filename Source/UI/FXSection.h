#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "FiniteSlider.h"

#include <array>
#include <memory>

class OstrelWaveAudioProcessor;

// The strip of four effect panels: distortion, modulation, delay (with SYNC) and reverb (with a TYPE menu that
// writes one of three fixed settings). Draws nothing itself; the frames are in the background art.
class FXSection : public juce::Component
{
public:
    static constexpr int numKnobs = 13;

    explicit FXSection (OstrelWaveAudioProcessor& processor);
    ~FXSection() override;

    // Writes ROOM (0), HALL (1) or PLATE (2) into the four reverb parameters; any other index does nothing.
    void applyReverbPreset (int index);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void styleControls();
    void fillCombos();
    void styleSyncButton();
    void addControls();
    void attachControls();
    std::array<juce::ComboBox*, 4> allCombos();
    void fillTypeCombo (juce::ComboBox& combo, const juce::String& parameterId);
    void layOutEffectColumn (int column, int x0, int c);
    void layOutReverbColumn (int c);

    OstrelWaveAudioProcessor& processor;

    juce::ComboBox distTypeBox;
    FiniteSlider distDriveKnob, distToneKnob, distMixKnob;
    juce::Label distTitle { {}, "DISTORTION" }, distDriveLabel { {}, "DRIVE" }, distToneLabel { {}, "TONE" },
        distMixLabel { {}, "MIX" };

    juce::ComboBox modTypeBox;
    FiniteSlider modRateKnob, modDepthKnob, modMixKnob;
    juce::Label modTitle { {}, "MODULATION" }, modRateLabel { {}, "RATE" }, modDepthLabel { {}, "DEPTH" },
        modMixLabel { {}, "MIX" };

    juce::ComboBox delayTypeBox;
    FiniteSlider delayTimeKnob, delayFeedbackKnob, delayMixKnob;
    juce::TextButton delaySyncButton { "SYNC" };
    juce::Label delayTitle { {}, "DELAY" }, delayTimeLabel { {}, "TIME" }, delayFeedbackLabel { {}, "FEEDBK" },
        delayMixLabel { {}, "MIX" };

    juce::ComboBox reverbTypeBox;
    FiniteSlider reverbSizeKnob, reverbDampKnob, reverbPreKnob, reverbMixKnob;
    juce::Label reverbTitle { {}, "REVERB" }, reverbTypeLabel { {}, "TYPE" }, reverbSizeLabel { {}, "SIZE" },
        reverbDampLabel { {}, "DAMP" }, reverbPreLabel { {}, "PRE" }, reverbMixLabel { {}, "MIX" };

    // The thirteen knobs with their captions, in parameter order.
    const std::array<juce::Slider*, numKnobs> knobs;
    const std::array<juce::Label*, numKnobs> captions;
    // Distortion, modulation and delay: the three columns laid out alike.
    const std::array<juce::Label*, 3> effectTitles;
    const std::array<juce::ComboBox*, 3> typeBoxes;

    // Declared after the controls, so they let go of them first.
    std::array<std::unique_ptr<SliderAttachment>, numKnobs> knobAttachments;
    std::array<std::unique_ptr<ComboBoxAttachment>, 3> typeAttachments;
    std::unique_ptr<ButtonAttachment> syncAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXSection)
};
