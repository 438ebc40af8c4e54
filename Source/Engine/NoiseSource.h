#pragma once

#include <cstdint>

// The voice's noise source: white numbers from juce::Random's generator and the colour filter after them.
namespace noise_source
{
// values[0, count) = the next count numbers of a juce::Random with this seed, as 2 nextFloat() - 1. Returns the
// seed the generator is left with.
uint64_t white (uint64_t seed, float* values, int count) noexcept;

// Runs values[0, count) through the one-pole low-pass state' = state + (input - state) c in place; returns the
// state. Four samples at a time, rounded differently from stepping that line but the same filter.
float colour (float state, float c, float* values, int count) noexcept;
} // namespace noise_source
