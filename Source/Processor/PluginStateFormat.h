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

// Our own states hold one element per parameter and two more. Building and destroying the tree recurse once
// per level, so this also bounds the stack the deepest document can take.
constexpr int maxElementStarts = 256;
// Our own states hold about 6 KB of text, 10 KB with every controller mapped, and the most the writer can write for
// any state a restore keeps lies well within this (checked where states are read). Far larger text is refused
// before it is read: a host should not freeze on a damaged project.
constexpr int maxTextBytes = 1 << 20;
// The longest parameter ID. A mapping that holds more can never name a parameter, and a restore passes it over: a
// state keeps only what its writer can write back within the limits a restore takes.
constexpr int longestParameterIdBytes = 16;

// Reduces the element to what a state holds: one "PARAM" child for each parameter it names, with its "id" and
// "value" (the first of each entry and attribute, as the XML readers take them). Any other child, attribute or
// nesting, a repeated entry, or an entry for an ID that names no parameter is ignored by the parameter tree but
// would be kept and saved again: the save would grow past what a restore takes, and text the XML writer does not
// escape (odd tag or attribute names) does not read back the same.
void keepParameterEntries (juce::XmlElement& root, const std::function<bool (const juce::String&)>& isParameterId);

// Removes every "MidiMappings" child and returns the entries of the last one (the one written last), leaving out
// any whose ID is longer than longestParameterIdBytes.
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
