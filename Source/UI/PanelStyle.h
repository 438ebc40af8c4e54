#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// The set-up every editor panel gives its knobs, captions, menus and selector buttons, in the panel's accent,
// and the one safe way the panels read a raw parameter value.
namespace PanelStyle
{
juce::Font monospaced (float height, int style);

// A rotary knob without a text box and its centred caption below it.
void styleKnob (juce::Slider& knob, juce::Label& caption, juce::Colour accent);

// The panel's title: small, bold, in the accent.
void styleTitle (juce::Label& title, const juce::String& text, juce::Colour accent);

// A caption for a menu or a row: small, plain, dim.
void styleCaption (juce::Label& caption);

void styleCombo (juce::ComboBox& menu, juce::Colour accent);

// Item ID = choice index + 1; no items when the parameter is missing or not a choice.
void addChoices (juce::ComboBox& menu, juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

// A tab or toggle: dark when off, the accent at `onAlpha` behind accent text when on.
void styleSelector (juce::TextButton& button, juce::Colour accent, float onAlpha);

// The value, or `fallback` when the pointer is missing or the value is not finite.
float readFinite (const std::atomic<float>* raw, float fallback) noexcept;

// A choice or integer raw value as an index; `fallback` when missing, not finite or absurdly large.
int readIndex (const std::atomic<float>* raw, int fallback) noexcept;
} // namespace PanelStyle
