/*
 * Builds, clears and sizes the ring buffer. `resize` and `samplesFor` both take the ceiling of the
 * float product of rate and seconds, so 0.5 s at 48000 gives 24000 samples.
 */
#include "ZarvoDelay.h"

#include <algorithm>
#include <cmath>

ZarvoDelay::ZarvoDelay (float seconds, int rate) : sampleRate (rate) { resize (seconds); }

ZarvoDelay::ZarvoDelay (int rate) : sampleRate (rate) {}

void ZarvoDelay::clear() { std::fill (buffer.begin(), buffer.end(), 0.0f); }

int ZarvoDelay::samplesFor (float seconds) const
{
    return static_cast<int> (std::ceil (static_cast<float> (sampleRate) * seconds));
}

void ZarvoDelay::resize (float seconds)
{
    lengthSeconds = seconds;
    // Negative or NaN seconds give an empty line rather than a huge allocation.
    const float samples = std::ceil (static_cast<float> (sampleRate) * seconds);
    length = samples > 0.0f ? static_cast<int> (samples) : 0;
    // `vector::resize` keeps the samples that still fit and zero-fills any growth; the write index
    // restarts at zero so it lies inside the new length.
    buffer.resize (static_cast<size_t> (length), 0.0f);
    writeIndex = 0;
}
