#pragma once

#include "EnvelopeGenerator.h"
#include "Filter.h"
#include "LFO.h"
#include "ModMatrix.h"
#include "UnisonVoice.h"

#include <juce_core/juce_core.h>

#include <vector>

// One complete synthesizer voice. Plain data: the VoiceManager drives every member.
class Voice
{
public:
    Voice() = default;

    // Sizes the four render buffers; a voice that is sounding keeps sounding.
    void prepare (double sampleRate, int blockSize);

    // Frees the voice: every part back to silence, no note.
    void reset();

    UnisonVoice osc1, osc2;
    Filter filterL, filterR;
    EnvelopeGenerator env1, env2, env3, pitchEnv;
    LFO lfo1, lfo2;
    ModValues modValues {};

    int note = -1;
    float velocity = 0.0f;
    int age = 0;
    bool active = false;
    bool released = false;

    float currentFreq = 0.0f;
    float targetFreq = 0.0f;
    int glideRemaining = 0;
    float glideStep = 0.0f;
    int glideLength = 0;

    std::vector<float> filterBufferL, filterBufferR;
    std::vector<float> directBufferL, directBufferR;

    float subPhase = 0.0f;
    float noiseState = 0.0f;
    float fadeInGain = 0.0f;
    float stealFadeGain = 1.0f;

    bool stealPending = false;
    int pendingNote = -1;
    float pendingVelocity = 0.0f;
    bool pendingGlide = false;
    // A note-off reached the pending note before it could start: it starts released.
    bool pendingReleased = false;

    float pitchDrift = 0.0f, pitchDriftRate = 0.0f;
    float tableDrift = 0.0f, tableDriftRate = 0.0f;

    juce::Random random;
};
