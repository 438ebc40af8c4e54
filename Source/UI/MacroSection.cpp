/*
 * Builds the SUB OSC and CHARACTER panel. The three sub knobs and the three macro faders are bound
 * to APVTS parameters through slider attachments, and the faders get their parameter IDs as
 * component IDs so MIDI learn can pick them. The octave button has no attachment: a click writes
 * "sub_octave" through its AudioParameterInt and repaints the button at once. A 30 Hz timer
 * compares the raw value with the shown one to catch changes made elsewhere. shownSubOctave is the
 * state the click path and the timer share.
 */
#include "MacroSection.h"
#include "PanelStyle.h"

#include "PluginProcessor.h"

#include <cmath>

namespace
{
const juce::Colour AMBER { 0xFFF5A623 };
const juce::Colour COPPER { 0xFFA07030 };
const juce::Colour OUTLINE { 0xFF2B2A2F };
const juce::Colour CAPTION { 0xFF7A8099 };
const juce::Colour DARK { 0xFF1A1D26 };

const char* const MACROS[] = { "macro1", "macro2", "macro3" };
const char* const MACRO_CAPTIONS[] = { "COLOUR", "SATURATION", "SPACE" };

constexpr int knobSize = 46;
constexpr int knobY = 18;
constexpr int captionY = 66;
// Panel offsets in pixels: knob row, knob captions, and the top of the faders below the CHARACTER
// heading.
constexpr int faderY = 124;

using PanelStyle::monospaced;

void styleCaption (juce::Label& caption, float height)
{
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (monospaced (height, juce::Font::plain));
    caption.setColour (juce::Label::textColourId, CAPTION);
}
} // namespace

MacroSection::MacroSection (OstrelWaveAudioProcessor& owner) : processor (owner)
{
    setUpKnob (subKnob, subLabel);
    setUpKnob (noiseKnob, noiseLabel);
    setUpKnob (colorKnob, colorLabel);

    octaveButton.setClickingTogglesState (false);
    octaveButton.onClick = [this] { toggleSubOctave(); };
    addAndMakeVisible (octaveButton);

    // Fetched before updateOctBtn, so the first call shows the stored value.
    subOctaveValue = processor.apvts.getRawParameterValue ("sub_octave");

    auto& tree = processor.apvts;
    subAttachment = std::make_unique<SliderAttachment> (tree, "sub_level", subKnob);
    noiseAttachment = std::make_unique<SliderAttachment> (tree, "noise_level", noiseKnob);
    colorAttachment = std::make_unique<SliderAttachment> (tree, "noise_color", colorKnob);

    // Sets shownSubOctave from its initial -1, so the first timer tick only updates if the value
    // has since moved.
    updateOctBtn();

    for (int i = 0; i < numMacros; ++i)
        setUpFader (i);

    startTimerHz (30);
}

MacroSection::~MacroSection()
{
    stopTimer();
}

void MacroSection::setUpKnob (juce::Slider& knob, juce::Label& caption)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setColour (juce::Slider::thumbColourId, COPPER);
    knob.setColour (juce::Slider::rotarySliderFillColourId, COPPER);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, OUTLINE);
    addAndMakeVisible (knob);
    styleCaption (caption, 8.0f);
    addAndMakeVisible (caption);
}

void MacroSection::setUpFader (int index)
{
    const auto i = static_cast<size_t> (index);
    auto& fader = macroFaders[i];
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setColour (juce::Slider::thumbColourId, AMBER);
    fader.setColour (juce::Slider::trackColourId, AMBER.withAlpha (0.3f));
    fader.setColour (juce::Slider::backgroundColourId, DARK);
    addAndMakeVisible (fader);
    // The macro ID as component ID makes the fader learnable in MidiLearnOverlay.
    fader.setComponentID (MACROS[i]);

    auto& caption = macroLabels[i];
    caption.setText (MACRO_CAPTIONS[i], juce::dontSendNotification);
    styleCaption (caption, 7.5f);
    addAndMakeVisible (caption);

    macroAttachments[i] = std::make_unique<SliderAttachment> (processor.apvts, MACROS[i], fader);
}

// A missing pointer or a value that is not a finite number counts as one octave down.
int MacroSection::currentSubOctave() const
{
    if (subOctaveValue == nullptr)
        return 0;
    const float value = subOctaveValue->load();
    // Values with a magnitude of 2 or more count as 0; the rest are truncated, so 1.0 and 1.7 both
    // give 1.
    if (! std::isfinite (value) || std::abs (value) >= 2.0f)
        return 0;
    return static_cast<int> (value);
}

void MacroSection::updateOctBtn()
{
    const int octave = currentSubOctave();
    shownSubOctave = octave;
    // Only the value 1 shows the lit "-2" state; any other value shows "-1".
    const bool twoDown = octave == 1;
    octaveButton.setButtonText (twoDown ? "-2" : "-1");
    octaveButton.setColour (juce::TextButton::buttonColourId, twoDown ? COPPER.withAlpha (0.4f) : DARK);
    octaveButton.setColour (juce::TextButton::textColourOffId, twoDown ? COPPER : COPPER.withAlpha (0.6f));
    octaveButton.repaint();
}

void MacroSection::toggleSubOctave()
{
    // The cast yields null if the parameter is missing or not an AudioParameterInt, and the click
    // then only refreshes the button.
    auto* parameter = dynamic_cast<juce::AudioParameterInt*> (processor.apvts.getParameter ("sub_octave"));
    if (parameter != nullptr)
    {
        // Without a raw value to read the click goes back to one octave down.
        const float newValue = subOctaveValue != nullptr && currentSubOctave() == 0 ? 1.0f : 0.0f;
        // The value is converted to the parameter's normalised 0..1 range, and the host is told of
        // the change.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (newValue));
    }
    // The button is redrawn straight away; if the raw value has not changed yet, the next timer
    // tick catches up.
    updateOctBtn();
}

// Presets, automation and restored states change "sub_octave" without telling this panel.
void MacroSection::timerCallback()
{
    // Cheap while nothing changes: the button is only restyled when the value differs from what it
    // shows.
    if (currentSubOctave() != shownSubOctave)
        updateOctBtn();
}

void MacroSection::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.setFont (monospaced (8.0f, juce::Font::bold));
    g.setColour (COPPER.withAlpha (0.75f));
    g.drawText ("SUB OSC", juce::Rectangle<int> (8, 1, w - 16, 11), juce::Justification::centredLeft, true);
    g.setColour (COPPER.withAlpha (0.2f));
    // Divider between the two groups, just above the CHARACTER heading at y 112.
    g.drawHorizontalLine (108, 8.0f, static_cast<float> (w - 8));
    g.setColour (AMBER.withAlpha (0.75f));
    g.drawText ("CHARACTER", juce::Rectangle<int> (8, 112, w - 16, 11), juce::Justification::centredLeft, true);
}

void MacroSection::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Four equal columns: sub knob, octave button, noise, colour. At w = 200, c = 46 and o = 0, so
    // the knobs sit at x 8, 100 and 146 and the button is centred in the second column at x 63.
    const int c = (w - 16) / 4;
    const int o = (c - knobSize) / 2;
    subKnob.setBounds (o + 8, knobY, knobSize, knobSize);
    subLabel.setBounds (8, captionY, c, 10);
    octaveButton.setBounds (c + 8 + (c - 28) / 2, 33, 28, 16);
    noiseKnob.setBounds (o + 2 * c + 8, knobY, knobSize, knobSize);
    noiseLabel.setBounds (2 * c + 8, captionY, c, 10);
    colorKnob.setBounds (o + 3 * c + 8, knobY, knobSize, knobSize);
    colorLabel.setBounds (3 * c + 8, captionY, c, 10);

    const int f = (w - 16) / 3;
    // Three fader columns. At w = 200, f = 61, q = 53 and p = 4. The floor of 16 keeps the fader
    // at least 8 pixels wide.
    const int q = juce::jmax (f, 16) - 8;
    const int p = (f - q) / 2;
    for (size_t i = 0; i < static_cast<size_t> (numMacros); ++i)
    {
        const int x = static_cast<int> (i) * f + 8;
        // The faders fill from y 124 down to 21 pixels above the bottom, with their captions in
        // the last 15 pixels.
        macroFaders[i].setBounds (p + x, faderY, q, h - 145);
        macroLabels[i].setBounds (x, h - 15, f, 13);
    }
}
