#pragma once

#include "Processor.h"
#include "ZarvoDelay.h"

// Schroeder allpass whose read point can be pulled forward by `modulation` seconds (in whole samples).
class AllpassFilter final : public Processor
{
public:
    AllpassFilter (float delaySeconds, float gain, int sampleRate);

    float process (float x) override
    {
        const float d = line.readSamples (readDistance());
        const float y = d - gain * x;
        line.write (x + gain * y);
        return y;
    }

    // Seconds subtracted from the delay on reading; the owner writes it directly, within 0..delay.
    float modulation = 0.0f;

private:
    // The read distance is only recomputed when the modulation has moved.
    int readDistance()
    {
        if (modulation != cachedModulation)
        {
            cachedModulation = modulation;
            cachedDistance = line.samplesFor (delaySeconds - modulation);
        }
        return cachedDistance;
    }

    float delaySeconds;
    ZarvoDelay line;
    float gain;
    float cachedModulation;
    int cachedDistance;
};
