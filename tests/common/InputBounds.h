#pragma once

// The one robustness check every DSP class goes through: silence, huge values of both signs and random input
// must all come out finite. `process` takes a block in place (mono or interleaved: the caller decides).
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace input_bounds
{
using BlockProcessor = std::function<void (std::vector<float>& block)>;

inline void expectFiniteForBoundedInputs (const BlockProcessor& process, int blockSize = 512, int blocks = 16)
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    const std::vector<std::pair<const char*, std::function<float (int)>>> inputs {
        { "zeros", [] (int) { return 0.0f; } },
        { "+1e5", [] (int) { return 1.0e5f; } },
        { "-1e5", [] (int) { return -1.0e5f; } },
        { "alternating 1e5", [] (int i) { return (i & 1) ? 1.0e5f : -1.0e5f; } },
        { "random", [&] (int) { return uniform (rng); } },
        { "random 1e5", [&] (int) { return 1.0e5f * uniform (rng); } },
    };

    for (const auto& [name, source] : inputs)
    {
        std::vector<float> block (static_cast<size_t> (blockSize));
        int index = 0;
        for (int b = 0; b < blocks; ++b)
        {
            for (auto& v : block)
                v = source (index++);
            process (block);
            for (const auto v : block)
                ASSERT_TRUE (std::isfinite (v)) << "input: " << name << ", block " << b;
        }
    }
}
} // namespace input_bounds
