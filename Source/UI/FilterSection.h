#pragma once

#include "FiniteSlider.h"
#include "RepaintWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

class OstrelWaveAudioProcessor;

// The voice filter's panel: six knobs, the type menu, the three route buttons and a schematic response display
// that follows type, cutoff and resonance at 30 Hz.
class FilterSection : public juce::Component, private juce::Timer
{
public:
    explicit FilterSection (OstrelWaveAudioProcessor& processor);
    ~FilterSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int numCurvePoints = 65;
    using CurvePoints = std::array<juce::Point<float>, numCurvePoints>;

    // Where the cutoff sits across the display, 0 (20 Hz) to 1 (20 kHz); out-of-range and non-finite
    // cutoffs land on an edge.
    static float cutoffPosition (float cutoffHz) noexcept;

    // The points the display draws for a type, cutoff and resonance. Every point is finite and lies inside
    // `area`, whatever the values.
    static CurvePoints responseCurve (int type, float cutoffHz, float resonance, juce::Rectangle<float> area) noexcept;

    // The column of the cutoff marker.
    static int cutoffMarkerX (float cutoffHz, juce::Rectangle<float> area) noexcept;

    // The route value the buttons show: 0..2, with 0 for a missing or unusable value.
    static int routeIndex (const std::atomic<float>* raw) noexcept;

private:
    void timerCallback() override;
    void drawFrequencyResponse (juce::Graphics&, juce::Rectangle<float> area);
    void updateRouteButtons();
    void setRoute (int index);

    void initKnob (juce::Slider& knob, juce::Label& caption);
    void initTypeBox();
    void initRouteButtons();

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    OstrelWaveAudioProcessor& processor;

    FiniteSlider cutoffKnob, resKnob, driveKnob, keyTrackKnob, velTrackKnob, envDepthKnob;
    juce::ComboBox typeBox;
    juce::Label cutoffLabel { {}, "CUTOFF" }, resLabel { {}, "RES" }, driveLabel { {}, "DRIVE" },
        keyTrackLabel { {}, "KEY TRK" }, velTrackLabel { {}, "VEL TRK" }, typeLabel { {}, "TYPE" },
        envDepthLabel { {}, "ENV DEP" };
    std::array<juce::TextButton, 3> routeButtons;
    std::atomic<float>* routeValue = nullptr;
    int shownRoute = -1; // the route the buttons' colours show; -1 before the first recolouring
    juce::Label titleLabel;
    std::atomic<float>* typeValue = nullptr;
    std::atomic<float>* cutoffValue = nullptr;
    std::atomic<float>* resValue = nullptr;
    RepaintWatch<3> drawnFrom;

    // Declared after the controls they bind, so they are released first.
    std::unique_ptr<SliderAttachment> cutoffAttachment, resAttachment, driveAttachment, keyTrackAttachment,
        velTrackAttachment, envDepthAttachment;
    std::unique_ptr<ComboBoxAttachment> typeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterSection)
};
