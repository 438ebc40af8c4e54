#include "AllpassFilter.h"

AllpassFilter::AllpassFilter (float delay, float g, int sampleRate)
    : delaySeconds (delay),
      line (delay, sampleRate),
      gain (g),
      cachedModulation (modulation),
      cachedDistance (line.samplesFor (delay - modulation))
{
}
