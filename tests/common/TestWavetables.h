#pragma once

// Hand-made wavetables (256 frames x 2048 samples, frame after frame) whose values say where they were read.
#include <functional>
#include <vector>

namespace test_wavetables
{
constexpr int frameSize = 2048;
constexpr int numFrames = 256;

inline std::vector<float> make (const std::function<float (int frame, int sample)>& value)
{
    std::vector<float> table (static_cast<size_t> (frameSize * numFrames));
    for (int f = 0; f < numFrames; ++f)
        for (int s = 0; s < frameSize; ++s)
            table[static_cast<size_t> (f * frameSize + s)] = value (f, s);
    return table;
}

// Every sample of frame f holds f / 255: a read returns its frame position / 255.
inline std::vector<float> frameIndexTable()
{
    return make ([] (int f, int) { return static_cast<float> (f) / 255.0f; });
}

// Sample s of every frame holds s / 2048: a read returns its phase (away from the wrap at the cycle's end).
inline std::vector<float> phaseRampTable()
{
    return make ([] (int, int s) { return static_cast<float> (s) / 2048.0f; });
}

inline std::vector<float> constantTable (float value)
{
    return make ([value] (int, int) { return value; });
}
} // namespace test_wavetables
