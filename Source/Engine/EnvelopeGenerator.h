#pragma once

#include <cstdint>

enum class CurveType : int32_t
{
    Linear = 0,
    Exp = 1,
    Log = 2
};

// Sample-counting attack, hold, decay, sustain, release envelope with three curve shapes, velocity scaling and an
// optional loop after the release. Audio thread only.
class EnvelopeGenerator
{
public:
    enum class Stage : int32_t
    {
        Idle = 0,
        Attack = 1,
        Hold = 2,
        Decay = 3,
        Sustain = 4,
        Release = 5
    };

    EnvelopeGenerator() = default;

    void prepare (double newSampleRate);
    void recalculate();
    void reset();

    void setAttack (float seconds);
    void setDecay (float seconds);
    void setHold (float seconds);
    void setRelease (float seconds);
    void setSustain (float newSustain) { sustain = newSustain; }
    void setCurve (CurveType c) { curve = c; }
    void setLoop (bool shouldLoop) { loop = shouldLoop; }
    void setVelocitySensitivity (float s) { velocitySensitivity = s; }

    void noteOn (float velocity);
    void noteOff();

    bool isActive() const { return stage != Stage::Idle; }
    bool isReleasing() const { return stage == Stage::Release; }

    float applyCurve (float t) const;
    float getNextSample();

    // numSamples calls of getNextSample (at least one), returning the last value; once the envelope
    // rests (idle or sustaining) the remaining calls are skipped, as they would all give that value.
    float advance (int numSamples);

    // numSamples calls of getNextSample into out; once the envelope rests the value is filled in.
    void render (float* out, int numSamples);

private:
    float nextAttack();
    float nextHold();
    float nextDecay();
    float nextRelease();
    int samplesBeforeStageEnds() const;
    void renderRamp (float* out, int count);

    // True once the counter has reached or passed the stage's length: lengths change every block, and a stage
    // shortened below its counter must still end.
    static bool stageDone (int32_t counter, int32_t endCount) { return counter >= endCount; }
    static int32_t endCountFor (float lengthInSamples);

    double sampleRate = 44100.0;
    Stage stage = Stage::Idle;
    float attack = 0.01f;
    float decay = 0.1f;
    float sustain = 0.7f;
    float hold = 0.0f;
    float release = 0.3f;
    CurveType curve = CurveType::Exp;
    bool loop = false;
    float velocitySensitivity = 0.5f;
    float level = 0.0f;
    float velocityScale = 1.0f;
    float releaseLevel = 0.0f;
    int32_t counter = 0;
    float attackSamples = 0.0f, decaySamples = 0.0f, holdSamples = 0.0f, releaseSamples = 0.0f;

    // Each stage's length truncated to whole calls, bounded so the counter can never overflow.
    int32_t attackEnd = 0, decayEnd = 0, holdEnd = 0, releaseEnd = 0;
};
