#pragma once

#include <cstdint>

// The engine's whole per-block input of sound settings: a plain value record, filled by the processor once per
// block and handed to the voice manager by const reference. Defaults are what a never-filled record holds.
struct SynthParamSnapshot
{
    int32_t osc1Table = 0;
    float osc1Position = 0.0f;
    int32_t osc1Coarse = 0;
    float osc1Fine = 0.0f;
    float osc1Level = 0.8f;
    float osc1Pan = 0.0f;
    int32_t osc1UnisonVoices = 1;
    float osc1Detune = 0.0f;
    int32_t osc1PhaseMode = 0;
    int32_t osc1WtMode = 0;

    int32_t osc2Table = 0;
    float osc2Position = 0.0f;
    int32_t osc2Coarse = 0;
    float osc2Fine = 0.0f;
    float osc2Level = 0.8f;
    float osc2Pan = 0.0f;
    int32_t osc2UnisonVoices = 1;
    float osc2Detune = 0.0f;
    int32_t osc2PhaseMode = 0;
    int32_t osc2WtMode = 0;

    float osc1Width = 1.0f;
    float osc2Width = 1.0f;
    float pitchEnvAttack = 0.01f;
    float pitchEnvAmount = 0.0f;
    float oscMix = 0.5f;
    int32_t oscMixMode = 0;
    float fmRatio = 1.0f;

    int32_t filterType = 1;
    float filterCutoff = 5000.0f;
    float filterResonance = 0.0f;
    float filterDrive = 0.0f;
    float filterKeyTrack = 0.0f;
    float filterVelTrack = 0.0f;
    int32_t filterRoute = 0;

    float subLevel = 0.0f;
    int32_t subOctave = 0;
    float noiseLevel = 0.0f;
    float noiseColor = 0.5f;

    float env1Attack = 0.01f;
    float env1Decay = 0.1f;
    float env1Sustain = 0.7f;
    float env1Hold = 0.0f;
    float env1Release = 0.3f;
    int32_t env1Curve = 1;
    float env1Depth = 0.5f;
    bool env1Loop = false;
    float env1VelSens = 0.5f;

    float env2Attack = 0.01f;
    float env2Decay = 0.1f;
    float env2Sustain = 0.7f;
    float env2Hold = 0.0f;
    float env2Release = 0.3f;
    int32_t env2Curve = 1;
    bool env2Loop = false;
    float env2VelSens = 0.5f;

    float env3Attack = 0.01f;
    float env3Decay = 0.1f;
    float env3Sustain = 0.7f;
    float env3Hold = 0.0f;
    float env3Release = 0.3f;
    int32_t env3Curve = 1;
    bool env3Loop = false;
    float env3VelSens = 0.5f;

    int32_t lfo1Shape = 0;
    float lfo1Rate = 1.0f;
    bool lfo1TempoSync = false;
    float lfo1SyncDiv = 0.5f;
    float lfo1Phase = 0.0f;
    int32_t lfo1Trigger = 0;
    float lfo1Fade = 0.0f;
    float lfo1Depth = 0.5f;
    int32_t lfo1Target = 0;

    int32_t lfo2Shape = 0;
    float lfo2Rate = 1.0f;
    bool lfo2TempoSync = false;
    float lfo2SyncDiv = 0.5f;
    float lfo2Phase = 0.0f;
    int32_t lfo2Trigger = 0;
    float lfo2Fade = 0.0f;
    float lfo2Depth = 0.5f;
    int32_t lfo2Target = 0;

    float macro1 = 0.0f;
    float macro2 = 0.0f;
    float macro3 = 0.0f;
    float macro4 = 0.0f;

    float masterTune = 0.0f;
    float masterVolume = 0.8f;
    double bpm = 120.0;
    float modWheel = 0.0f;
    float aftertouch = 0.0f;
    float breath = 0.0f;     // last CC 2 value / 127
    float expression = 0.0f; // last CC 11 value / 127
};

// Unison choice index -> voice count; anything outside the choice list gives a single voice.
int unisonChoiceToCount (int choiceIndex) noexcept;
