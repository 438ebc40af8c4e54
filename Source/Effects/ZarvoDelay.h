#pragma once

#include "Processor.h"

#include <cstddef>
#include <vector>

// Integer-sample ring buffer. Lengths and read distances are rounded up from a single-precision product of the
// sample rate and the seconds, so the same seconds always give the same number of samples.
class ZarvoDelay final : public Processor
{
public:
    ZarvoDelay (float seconds, int sampleRate);
    // An empty line: it must be resized before it is read or written.
    explicit ZarvoDelay (int sampleRate);

    // Samples that `seconds` spans at this line's rate (rounded up).
    int samplesFor (float seconds) const;

    void resize (float seconds);
    int size() const { return length; }
    // Silence in every sample; the length stays.
    void clear();

    void write (float x)
    {
        buffer[static_cast<std::size_t> (writeIndex)] = x;
        if (++writeIndex == length)
            writeIndex = 0;
    }

    // The sample written `samplesBack` writes ago, 1 <= samplesBack <= size().
    float readSamples (int samplesBack) const
    {
        const int index = writeIndex - samplesBack;
        return buffer[static_cast<std::size_t> (index < 0 ? index + length : index)];
    }

    float read (float seconds) const { return readSamples (samplesFor (seconds)); }

    // The oldest sample, the one the next write replaces.
    float read() const { return buffer[static_cast<std::size_t> (writeIndex)]; }

    float process (float x) override
    {
        write (x);
        return read();
    }

private:
    float lengthSeconds = 0.0f;
    int sampleRate;
    int writeIndex = 0;
    int length = 0;
    std::vector<float> buffer;
};
