/*
 * Shared set-up for editor panel controls: each style function sets fonts and colour IDs on a JUCE
 * control from a small fixed palette plus the caller's accent. styleKnob ends by calling
 * styleCaption, so knob captions and other captions share one font and colour. readFinite and
 * readIndex turn a raw atomic parameter value into a usable float or index, with a fallback.
 */
#include "PanelStyle.h"

#include <cmath>

namespace
{
// The palette used by the helpers below; the accent passed in by each panel is the only colour
// taken from outside.
constexpr juce::uint32 DARK = 0xFF111318;
constexpr juce::uint32 BRIGHT_TEXT = 0xFFE8EDF8;
constexpr juce::uint32 OUTLINE = 0xFF2B2A2F;
constexpr juce::uint32 DIM_TEXT = 0xFF7A8099;
} // namespace

namespace PanelStyle
{
juce::Font monospaced (float height, int style)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, style);
}

void styleKnob (juce::Slider& knob, juce::Label& caption, juce::Colour accent)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setColour (juce::Slider::thumbColourId, accent);
    knob.setColour (juce::Slider::rotarySliderFillColourId, accent);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (OUTLINE));

    caption.setJustificationType (juce::Justification::centred);
    styleCaption (caption);
}

void styleTitle (juce::Label& title, const juce::String& text, juce::Colour accent)
{
    title.setText (text, juce::dontSendNotification);
    title.setFont (monospaced (8.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, accent);
}

void styleCaption (juce::Label& caption)
{
    caption.setFont (monospaced (8.0f, juce::Font::plain));
    caption.setColour (juce::Label::textColourId, juce::Colour (DIM_TEXT));
}

void styleCombo (juce::ComboBox& menu, juce::Colour accent)
{
    menu.setColour (juce::ComboBox::backgroundColourId, juce::Colour (DARK));
    menu.setColour (juce::ComboBox::textColourId, juce::Colour (BRIGHT_TEXT));
    menu.setColour (juce::ComboBox::outlineColourId, juce::Colour (OUTLINE));
    menu.setColour (juce::ComboBox::arrowColourId, accent);
}

void addChoices (juce::ComboBox& menu, juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    // A missing ID gives nullptr and a parameter that is not a choice fails the cast, so both
    // leave the menu unchanged; IDs start at 1 because a ComboBox does not allow item ID 0.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (parameterId)))
        menu.addItemList (choice->choices, 1);
}

void styleSelector (juce::TextButton& button, juce::Colour accent, float onAlpha)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (DARK));
    // onAlpha tints only the fill behind the text; the on text keeps the accent at full strength.
    button.setColour (juce::TextButton::buttonOnColourId, accent.withAlpha (onAlpha));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (DIM_TEXT));
    button.setColour (juce::TextButton::textColourOnId, accent);
}

float readFinite (const std::atomic<float>* raw, float fallback) noexcept
{
    if (raw == nullptr)
        return fallback;
    // A relaxed load: the value is read on its own, with no ordering against other memory.
    const auto value = raw->load (std::memory_order_relaxed);
    return std::isfinite (value) ? value : fallback;
}

int readIndex (const std::atomic<float>* raw, int fallback) noexcept
{
    const auto value = readFinite (raw, static_cast<float> (fallback));
    // The bound keeps the float-to-int cast defined: NaN and infinity were already replaced by
    // readFinite, and a magnitude of a million or more returns the fallback. The cast truncates
    // toward zero, so 2.9 gives 2 and -0.5 gives 0.
    return std::abs (value) < 1.0e6f ? static_cast<int> (value) : fallback;
}
} // namespace PanelStyle
