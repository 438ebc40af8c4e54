/*
 * Builds the allpass's line from seconds at the given rate and keeps the inner pointer and gain.
 */
#include "Nested.h"

Nested::Nested (float delaySeconds, float g, Processor* innerProcessor, int sampleRate)
    : line (delaySeconds, sampleRate), inner (innerProcessor), gain (g)
{
}
