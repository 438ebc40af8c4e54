#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Host state blocks as the VST3 wrapper lays them out: the plug-in's own state (binary XML), then the wrapper's
// tail of 8 zero bytes, its private data (a value tree holding "Bypass"), the data's size as 64 bits and the
// identifier "JUCEPrivateData". A damaged or hostile project file can hold any tail; the wrapper must take only
// one that fits its block and hand the state before it on either way.
namespace state_tails
{
struct Case
{
    const char* what;
    juce::MemoryBlock block;
    std::optional<bool> bypassSet; // what the tail sets the wrapper's bypass to; nothing when it sets nothing
};

// The largest piece a host's stream answers one read with, for hosts that hand a block over in pieces: a byte at
// a time, odd pieces that split every field, and a page.
inline constexpr size_t pieceSizes[] { 1, 7, 64, 4096 };

// The plug-in state followed by the tail the wrapper writes itself.
juce::MemoryBlock withWrapperTail (const juce::MemoryBlock& processorState, bool bypassed);

// The state alone, with the wrapper's own tails and with damaged ones. Each damaged tail holds "Bypass" on,
// so that a tail taken by mistake shows; a damaged tail sets nothing. The deepest private tree is nested `deepNesting` levels.
std::vector<Case> cases (const juce::MemoryBlock& processorState, int deepNesting = 200000);

// The state with tails far larger than any the wrapper writes, each a whole tree holding "Bypass" on: one of many
// distinct property names, one of many minimal children, one of a long array of empty values. None is a tail of ours.
std::vector<Case> largeCases (const juce::MemoryBlock& processorState);

// The state with a few parameter values changed to ones the plug-in keeps exactly; empty when it is not one.
juce::MemoryBlock withChangedValues (const juce::MemoryBlock& processorState);

// The plug-in's own state at the front of a block (its binary XML, the tail after it left out).
juce::MemoryBlock processorStateIn (const juce::MemoryBlock& block);
// The "Bypass" value of the wrapper's tail behind it; nothing when there is no such tail or no such value.
std::optional<bool> bypassIn (const juce::MemoryBlock& block);

// How a block the wrapper saved differs from the one expected; empty when they are the same.
juce::String describeDifference (const juce::MemoryBlock& saved, const juce::MemoryBlock& expected);
} // namespace state_tails
