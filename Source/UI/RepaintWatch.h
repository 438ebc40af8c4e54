#pragma once

#include <array>
#include <atomic>
#include <cstring>

// What a display last drew from, so that its 30 Hz timer repaints only when one of those values has moved: an
// idle window then costs next to nothing. Values are compared by their bits, so a value that is not a number
// counts as unchanged while it stays the same.
template <size_t N>
class RepaintWatch
{
public:
    // True when any value differs from the last call (and on the first call); remembers the new values.
    bool changed (const std::array<float, N>& now) noexcept
    {
        const bool differs = ! seen || std::memcmp (now.data(), last.data(), sizeof (float) * N) != 0;
        last = now;
        seen = true;
        return differs;
    }

    // A raw parameter value, 0 where the parameter is missing.
    static float read (const std::atomic<float>* raw) noexcept { return raw != nullptr ? raw->load() : 0.0f; }

private:
    std::array<float, N> last {};
    bool seen = false;
};
