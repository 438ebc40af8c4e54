/*
 * Shared helpers for the effect tests. A Stereo signal is built with silence or impulse and pushed
 * through an effect's in-place process in blocks by run, or by processed on a copy. centroid,
 * energy and firstNonZero then read echo positions and levels from the result.
 * expectFiniteForBoundedInputs adapts the shared interleaved robustness check to a two-channel
 * buffer.
 */
#pragma once

// Drives the in-place stereo effects over whole signals and measures echoes in what comes out.
#include <juce_audio_basics/juce_audio_basics.h>

#include "common/InputBounds.h"

#include <cmath>
#include <vector>

namespace effect_test
{
// The two channels are expected to have equal length, since run takes its sample count from left
// alone.
struct Stereo
{
    std::vector<float> left, right;
};

inline Stereo silence (int numSamples)
{
    return { std::vector<float> (static_cast<size_t> (numSamples)), std::vector<float> (static_cast<size_t> (numSamples)) };
}

// Needs at least one sample, because sample 0 of both channels is written.
inline Stereo impulse (int numSamples, float left = 1.0f, float right = 1.0f)
{
    auto s = silence (numSamples);
    s.left[0] = left;
    s.right[0] = right;
    return s;
}

// Runs `effect.process` over the signal in blocks, in place.
template <typename Effect>
void run (Effect& effect, Stereo& signal, int blockSize = 512)
{
    const int total = static_cast<int> (signal.left.size());
    // One buffer is allocated up front. Each block wraps its channel pointers with n samples, so
    // 1000 samples run as 512 and then 488 without reallocating.
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        block.copyFrom (0, 0, signal.left.data() + start, n);
        block.copyFrom (1, 0, signal.right.data() + start, n);
        effect.process (block);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, signal.left.begin() + start);
        std::copy (block.getReadPointer (1), block.getReadPointer (1) + n, signal.right.begin() + start);
    }
}

// The signal is taken by value, so the caller's input stays as it was.
template <typename Effect>
Stereo processed (Effect& effect, Stereo signal, int blockSize = 512)
{
    run (effect, signal, blockSize);
    return signal;
}

// Centre of gravity of |x| over [from, to): the delay of a single (possibly interpolated) echo.
inline double centroid (const std::vector<float>& x, int from = 0, int to = -1)
{
    if (to < 0)
        to = static_cast<int> (x.size());
    double weighted = 0.0, sum = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double a = std::abs (x[static_cast<size_t> (i)]);
        weighted += a * i;
        sum += a;
    }
    // Returns -1 when the range is all zero. Equal values at 16537 and 16538 give 16537.5.
    return sum > 0.0 ? weighted / sum : -1.0;
}

// Sum of squares over [from, to), accumulated in double.
inline double energy (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += static_cast<double> (x[static_cast<size_t> (i)]) * x[static_cast<size_t> (i)];
    return sum;
}

inline int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return static_cast<int> (i);
    // -1 means every sample is exactly zero.
    return -1;
}

// The shared robustness check on a stereo effect: its blocks are interleaved left/right.
template <typename Effect>
void expectFiniteForBoundedInputs (Effect& effect)
{
    input_bounds::expectFiniteForBoundedInputs ([&effect] (std::vector<float>& interleaved) {
        // Interleaved data of 2n floats is unpacked into n frames per channel, processed, and
        // written back in place.
        const int n = static_cast<int> (interleaved.size() / 2);
        juce::AudioBuffer<float> buffer (2, n);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, interleaved[static_cast<size_t> (2 * i)]);
            buffer.setSample (1, i, interleaved[static_cast<size_t> (2 * i + 1)]);
        }
        effect.process (buffer);
        for (int i = 0; i < n; ++i)
        {
            interleaved[static_cast<size_t> (2 * i)] = buffer.getSample (0, i);
            interleaved[static_cast<size_t> (2 * i + 1)] = buffer.getSample (1, i);
        }
    });
}
} // namespace effect_test
