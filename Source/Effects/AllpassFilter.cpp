/*
 * Builds the allpass's delay line and fills the read-distance cache from the starting modulation.
 */
#include "AllpassFilter.h"

AllpassFilter::AllpassFilter (float delay, float g, int rate)
    : delaySeconds (delay),
      sampleRate (rate),
      line (delay, rate),
      gain (g),
      cachedModulation (modulation),
      cachedDistance (readDistanceFor (modulation))
{
}
