/*
 * Runs the envelope as a state machine. `getNextSample` dispatches on the stage, and each stage
 * function derives t from the counter and the stage's length, shapes it with the curve and scales
 * it. The stage moves on once the counter reaches its end count. The setters and `prepare` convert
 * seconds to lengths and end counts through `recalculate`. `advance` and `render` give the values
 * repeated `getNextSample` calls would give; `render` works runs inside a stage four at a time.
 */
#include "EnvelopeGenerator.h"

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>

void EnvelopeGenerator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    recalculate();
}

// Example: 0.5 s at 48000 is 24000 samples, giving an end count of 24000; any fraction is
// truncated.
int32_t EnvelopeGenerator::endCountFor (float lengthInSamples)
{
    // The largest float below 2^31: longer stages (hours) end one call short of the counter's limit instead.
    constexpr float longest = 2147483520.0f;
    // Written as a negation so that NaN, zero and negative lengths all give 0, which ends the
    // stage on its first call.
    if (! (lengthInSamples > 0.0f))
        return 0;
    // Capped below the maximum so that `++counter` stops at the end count and never overflows.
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
    // Example: sensitivity 0.5 and velocity 0.2 give 0.1 + 0.5 = 0.6. Sensitivity 0 always gives
    // 1.
    velocityScale = velocity * velocitySensitivity + (1.0f - velocitySensitivity);
    stage = Stage::Attack;
    counter = 0;
}

void EnvelopeGenerator::noteOff()
{
    if (stage == Stage::Idle)
        return;
    // The release ramps down from whatever level the envelope had reached, in any stage.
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
    // A zero-length attack gives t = 1, so its single call already returns the full level.
    const float t = attackSamples > 0.0f ? std::clamp (static_cast<float> (counter) / attackSamples, 0.0f, 1.0f) : 1.0f;
    level = applyCurve (t) * velocityScale;
    ++counter;

    if (! stageDone (counter, attackEnd))
        return level;

    level = velocityScale;
    // A hold of zero seconds skips the Hold stage entirely.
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
    // t runs from 1 down to 0, so the level moves from velocityScale to the sustain level.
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
    // A looped release goes straight back to Attack without passing through Idle, and this call
    // still returns the last release level.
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
    // The first call is unconditional, so numSamples of zero or less still advances one sample.
    float value = getNextSample();
    for (int i = 1; i < numSamples; ++i)
    {
        // One more call still runs, so a Sustain rest picks up the current sustain value.
        if (stage == Stage::Idle || stage == Stage::Sustain)
            return getNextSample();
        value = getNextSample();
    }
    return value;
}

void EnvelopeGenerator::render (float* out, int numSamples)
{
    for (int i = 0; i < numSamples;)
    {
        // At rest every further call gives the same value.
        if (stage == Stage::Idle || stage == Stage::Sustain)
        {
            std::fill (out + i, out + numSamples, getNextSample());
            return;
        }
        // Runs of four or more go through the vector ramp. The call that ends a stage, and any
        // short runs, go through getNextSample so that stage changes happen there.
        const int ramp = std::min (samplesBeforeStageEnds(), numSamples - i);
        if (ramp >= 4)
        {
            renderRamp (out + i, ramp);
            i += ramp;
            continue;
        }
        out[i++] = getNextSample();
    }
}

// Calls of the current stage's next function that leave the stage where it is.
int EnvelopeGenerator::samplesBeforeStageEnds() const
{
    // Example: end 100 with counter 0 leaves 99 calls in the stage; the 100th call brings the
    // counter to 100 and changes the stage.
    const auto left = [this] (int32_t end) { return std::max (0, end - counter - 1); };
    switch (stage)
    {
        case Stage::Attack: return left (attackEnd);
        case Stage::Decay: return left (decayEnd);
        case Stage::Release: return left (releaseEnd);
        default: return 0;
    }
}

// `count` calls of the attack, decay or release function inside the stage, four samples at a time with each
// sample's own operations: t from the counter, the curve, the level.
void EnvelopeGenerator::renderRamp (float* out, int count)
{
    const float length = stage == Stage::Attack ? attackSamples : stage == Stage::Decay ? decaySamples : releaseSamples;
    const float sustainLevel = sustain * velocityScale;
    int i = 0;
#if defined(__SSE2__)
    // A zero length leaves everything to getNextSample.
    if (length > 0.0f)
    {
        const __m128 lengths = _mm_set1_ps (length), zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
        for (; i + 4 <= count; i += 4)
        {
            // The lanes hold counters counter + i to counter + i + 3, and each is divided and
            // clamped as the scalar functions do it.
            const __m128i counters = _mm_add_epi32 (_mm_set1_epi32 (counter + i), _mm_setr_epi32 (0, 1, 2, 3));
            const __m128 fraction = _mm_div_ps (_mm_cvtepi32_ps (counters), lengths);
            const __m128 t = _mm_min_ps (_mm_max_ps (stage == Stage::Attack ? fraction : _mm_sub_ps (one, fraction), zero), one);
            const __m128 shaped = curve == CurveType::Log ? _mm_sqrt_ps (t) : curve == CurveType::Exp ? _mm_mul_ps (t, t) : t;
            __m128 value;
            if (stage == Stage::Attack)
                value = _mm_mul_ps (shaped, _mm_set1_ps (velocityScale));
            else if (stage == Stage::Decay)
                value = _mm_add_ps (_mm_set1_ps (sustainLevel), _mm_mul_ps (_mm_set1_ps (velocityScale - sustainLevel), shaped));
            else
                value = _mm_mul_ps (_mm_set1_ps (releaseLevel), shaped);
            _mm_storeu_ps (out + i, value);
        }
        // Only the vector lanes advance the counter here; the remaining calls below advance it
        // themselves, and the level becomes the last lane's value.
        counter += i;
        if (i > 0)
            level = out[i - 1];
    }
#endif
    for (; i < count; ++i)
        out[i] = getNextSample();
}
