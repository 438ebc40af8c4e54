#include "EnvelopeGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>

void EnvelopeGenerator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    recalculate();
}

int32_t EnvelopeGenerator::endCountFor (float lengthInSamples)
{
    // The largest float below 2^31: longer stages (hours) end one call short of the counter's limit instead.
    constexpr float longest = 2147483520.0f;
    if (! (lengthInSamples > 0.0f))
        return 0;
    if (lengthInSamples >= longest)
        return std::numeric_limits<int32_t>::max() - 1;
    return static_cast<int32_t> (lengthInSamples);
}

void EnvelopeGenerator::recalculate()
{
    const auto rate = static_cast<float> (sampleRate);
    attackSamples = attack * rate;
    decaySamples = decay * rate;
    holdSamples = hold * rate;
    releaseSamples = release * rate;

    attackEnd = endCountFor (attackSamples);
    decayEnd = endCountFor (decaySamples);
    holdEnd = endCountFor (holdSamples);
    releaseEnd = endCountFor (releaseSamples);
}

void EnvelopeGenerator::reset()
{
    stage = Stage::Idle;
    level = 0.0f;
    counter = 0;
}

void EnvelopeGenerator::setAttack (float seconds)
{
    attack = seconds;
    recalculate();
}

void EnvelopeGenerator::setDecay (float seconds)
{
    decay = seconds;
    recalculate();
}

void EnvelopeGenerator::setHold (float seconds)
{
    hold = seconds;
    recalculate();
}

void EnvelopeGenerator::setRelease (float seconds)
{
    release = seconds;
    recalculate();
}

void EnvelopeGenerator::noteOn (float velocity)
{
    velocityScale = velocity * velocitySensitivity + (1.0f - velocitySensitivity);
    stage = Stage::Attack;
    counter = 0;
}

void EnvelopeGenerator::noteOff()
{
    if (stage == Stage::Idle)
        return;
    releaseLevel = level;
    stage = Stage::Release;
    counter = 0;
}

float EnvelopeGenerator::applyCurve (float t) const
{
    switch (curve)
    {
        case CurveType::Log: return std::sqrt (t);
        case CurveType::Exp: return t * t;
        case CurveType::Linear:
        default: return t;
    }
}

float EnvelopeGenerator::getNextSample()
{
    switch (stage)
    {
        case Stage::Idle: return 0.0f;
        case Stage::Attack: return nextAttack();
        case Stage::Hold: return nextHold();
        case Stage::Decay: return nextDecay();
        case Stage::Sustain:
            level = sustain * velocityScale;
            return level;
        case Stage::Release: return nextRelease();
        default: return level;
    }
}

float EnvelopeGenerator::nextAttack()
{
    const float t = attackSamples > 0.0f ? std::clamp (static_cast<float> (counter) / attackSamples, 0.0f, 1.0f) : 1.0f;
    level = applyCurve (t) * velocityScale;
    ++counter;

    if (! stageDone (counter, attackEnd))
        return level;

    level = velocityScale;
    stage = hold > 0.0f ? Stage::Hold : Stage::Decay;
    counter = 0;
    return velocityScale;
}

float EnvelopeGenerator::nextHold()
{
    level = velocityScale;
    ++counter;

    if (stageDone (counter, holdEnd))
    {
        stage = Stage::Decay;
        counter = 0;
    }
    return velocityScale;
}

float EnvelopeGenerator::nextDecay()
{
    const float t = decaySamples > 0.0f ? std::clamp (1.0f - static_cast<float> (counter) / decaySamples, 0.0f, 1.0f) : 0.0f;
    const float sustainLevel = sustain * velocityScale;
    level = sustainLevel + (velocityScale - sustainLevel) * applyCurve (t);
    ++counter;

    if (! stageDone (counter, decayEnd))
        return level;

    level = sustainLevel;
    stage = Stage::Sustain;
    counter = 0;
    return sustainLevel;
}

float EnvelopeGenerator::nextRelease()
{
    const float t = releaseSamples > 0.0f ? std::clamp (1.0f - static_cast<float> (counter) / releaseSamples, 0.0f, 1.0f) : 0.0f;
    level = releaseLevel * applyCurve (t);
    ++counter;

    if (! stageDone (counter, releaseEnd))
        return level;

    counter = 0;
    if (loop)
    {
        // The restart applies the velocity formula to the current peak, so looped peaks rise towards 1.
        velocityScale = velocitySensitivity * velocityScale + (1.0f - velocitySensitivity);
        stage = Stage::Attack;
        return level;
    }

    level = 0.0f;
    stage = Stage::Idle;
    return 0.0f;
}

float EnvelopeGenerator::advance (int numSamples)
{
    float value = getNextSample();
    for (int i = 1; i < numSamples; ++i)
    {
        if (stage == Stage::Idle || stage == Stage::Sustain)
            return getNextSample();
        value = getNextSample();
    }
    return value;
}
