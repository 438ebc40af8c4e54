#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's dark palette with an amber accent, and its own drawing of knobs, linear sliders, text-button
// backgrounds, combo boxes and labels. Everything else keeps the V4 drawing with this palette; a toggle button
// adds a focus ring to it while it shows that it holds the keys, as a text button and a combo box do.
class OstrelWaveLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OstrelWaveLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    const juce::Colour accentColour;

private:
    void drawKnobBody (juce::Graphics&, float cx, float cy, float radius) const;
    void drawKnobPointer (juce::Graphics&, float cx, float cy, float radius, float angle) const;
    void drawHoverReadout (juce::Graphics&, juce::Rectangle<int> area, float radius, juce::Slider&) const;
    void drawTrack (juce::Graphics&, juce::Rectangle<float> track) const;
    void drawFill (juce::Graphics&, juce::Rectangle<float> glow, juce::Rectangle<float> fill) const;
    void drawFocusRing (juce::Graphics&, juce::Rectangle<float> ring, float cornerSize) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelWaveLookAndFeel)
};
