#pragma once

#include "Processor.h"
#include "ZarvoDelay.h"

// Schroeder allpass whose read point can be pulled forward by `modulation` seconds (in whole samples).
class AllpassFilter final : public Processor
{
public:
    AllpassFilter (float delaySeconds, float gain, int rate);

    float process (float x) override
    {
        const float d = line.readSamples (readDistance());
        const float y = d - gain * x;
        line.write (x + gain * y);
        return y;
    }

    void clear() { line.clear(); }

    // Seconds subtracted from the delay on reading; the owner writes it directly, within 0..delay.
    float modulation = 0.0f;

    // Samples back that reading with this modulation takes.
    int readDistanceFor (float seconds) const { return line.samplesFor (delaySeconds - seconds); }
    float getDelaySeconds() const { return delaySeconds; }
    int getSampleRate() const { return sampleRate; }

private:
    // The read distance is only recomputed when the modulation has moved.
    int readDistance()
    {
        if (modulation != cachedModulation)
        {
            cachedModulation = modulation;
            cachedDistance = readDistanceFor (modulation);
        }
        return cachedDistance;
    }

    float delaySeconds;
    int sampleRate;
    ZarvoDelay line;
    float gain;
    float cachedModulation;
    int cachedDistance;
};
