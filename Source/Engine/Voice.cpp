#include "Voice.h"

void Voice::prepare (double sampleRate, int blockSize)
{
    osc1.prepare (sampleRate, blockSize);
    osc2.prepare (sampleRate, blockSize);
    filterL.prepare (sampleRate, blockSize);
    filterR.prepare (sampleRate, blockSize);
    env1.prepare (sampleRate);
    env2.prepare (sampleRate);
    env3.prepare (sampleRate);
    pitchEnv.prepare (sampleRate);
    lfo1.prepare (sampleRate);
    lfo2.prepare (sampleRate);

    glideLength = 0;
    currentFreq = targetFreq = 440.0f;
    glideRemaining = 0;

    const auto size = static_cast<size_t> (juce::jmax (0, blockSize));
    for (auto* buffer : { &filterBufferL, &filterBufferR, &directBufferL, &directBufferR })
        buffer->assign (size, 0.0f);
}

void Voice::reset()
{
    osc1.reset();
    osc2.reset();
    filterL.reset();
    filterR.reset();
    env1.reset();
    env2.reset();
    env3.reset();
    pitchEnv.reset();
    lfo1.reset();
    lfo2.reset();

    subPhase = 0.0f;
    noiseState = 0.0f;
    fadeInGain = 0.0f;
    stealFadeGain = 1.0f;
    stealPending = false;
    pendingNote = -1;
    pendingReleased = false;
    active = false;
    released = false;
    note = -1;
}
