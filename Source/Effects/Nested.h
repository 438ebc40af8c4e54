#pragma once

#include "Processor.h"
#include "ZarvoDelay.h"

// Allpass whose delayed signal passes through another processor before it is used. `inner` is not owned: it is a
// sibling member of the same owner, constructed before this one.
class Nested final : public Processor
{
public:
    Nested (float delaySeconds, float gain, Processor* inner, int sampleRate);

    // Clears its own line; the inner processor is its owner's to clear.
    void clear() { line.clear(); }

    float process (float x) override
    {
        const float v = inner->process (line.read());
        const float y = v - gain * x;
        line.write (x + gain * y);
        return y;
    }

private:
    ZarvoDelay line;
    Processor* inner;
    float gain;
};
