#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// The saved plug-in state: the parameter tree as binary XML with one "MidiMappings" child holding
// cc<N>="<parameter id>" attributes. Everything here works on copies; nothing touches the processor.
namespace plugin_state
{
constexpr int numControllers = 128;
using Mappings = std::array<std::optional<juce::String>, numControllers>; // empty optional: not in the state

// The XML inside a binary state block, or null for anything that is not a sane one: empty, truncated, or text
// that SafeXmlReader refuses.
std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes);

// Reduces the element to what a state holds: "PARAM" children with their "id" and "value" (the first of each,
// as the XML readers take them). Any other child, attribute or nesting is ignored by the parameter tree but would
// be kept and saved again, and text the XML writer does not escape (odd tag or attribute names) does not read
// back the same.
void keepParameterEntries (juce::XmlElement& root);

// Removes every "MidiMappings" child and returns the entries of the last one (the one written last).
Mappings takeMappings (juce::XmlElement& root);

// Replaces any "MidiMappings" child by a new one with the given (controller, id) entries; empty IDs are left out.
void putMappings (juce::XmlElement& root, const std::function<juce::String (int)>& mappingOf);

// Replaces each child's "value" that would reach a parameter as NaN or infinity by that parameter's current
// value, so a damaged entry changes nothing. currentValueOf returns nothing for IDs that name no parameter.
void replaceNonFiniteValues (juce::ValueTree& state,
                             const std::function<std::optional<float> (const juce::String&)>& currentValueOf);
// The normalised value at which the parameter tree reports exactly this real value, when one lies within a few
// float steps of the plain conversion. The tree reports a parameter's value through its normalised form
// (normalised -> real -> normalised -> real), which skewed ranges do not carry through exactly in float, so a
// restore through the framework alone can land a step away from the value that was saved.
std::optional<float> exactNormalisedValue (const juce::RangedAudioParameter& parameter, float realValue);
} // namespace plugin_state
