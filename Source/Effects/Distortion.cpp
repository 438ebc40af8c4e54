#include "Distortion.h"

#include "EffectTail.h"
#include "Engine/LadderTanh.h"

#include <cmath>

namespace
{
constexpr float pi = 3.1415927f;

float driveGain (float drive) { return 60.0f * drive + 1.0f; }

float softClip (float x, float k) { return (k + pi) * x / (std::abs (x) * k + pi); }

float hardClip (float x, float k)
{
    const float limit = 1.0f / k;
    const float clamped = x < -limit ? -limit : (x > limit ? limit : x);
    return clamped * k;
}

// The engine's own tanh (within a few float steps of the library's, inline and many times quicker), for the curve
// and its normalisation alike, so a full-scale input still comes out at full scale.
float tubeSat (float x, float k, float tanhK) { return ladder_tanh::tanh (k * x) / tanhK; }

// Reflection at +-1 repeats with period 4, so loud input is first reduced to -2..2 and then reflected at most
// once; |y| <= 3 takes that single reflection directly. The reduction is exact in single precision: below 2^24
// the difference is a whole number of the input's steps, above it every float is even and folds to 0 either way.
// An infinite product has no fold and gives NaN.
float foldback (float x, float k)
{
    float y = k * x;
    if (! (std::abs (y) <= 3.0f))
        y -= 4.0f * std::rint (y * 0.25f);
    if (y > 1.0f)
        return 2.0f - y;
    if (y < -1.0f)
        return -2.0f - y;
    return y;
}

// Quantisation steps for the bitcrusher: 16 bits at drive 0 down to 2 bits at drive 1, clamped before the
// truncation so that any drive (NaN included) gives a valid bit count.
float crushSteps (float drive)
{
    float bits = 16.0f - 14.0f * drive;
    if (! (bits >= 2.0f))
        bits = 2.0f;
    else if (bits > 16.0f)
        bits = 16.0f;
    return std::ldexp (1.0f, static_cast<int> (bits));
}

float bitcrush (float x, float steps) { return std::round (x * steps) / steps; }
} // namespace

void Distortion::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    updateTone();
    // A NaN that once reached the tone stage would otherwise stay in it for good.
    reset();
}

void Distortion::reset()
{
    toneStateL = 0.0f;
    toneStateR = 0.0f;
}

// The state falls by e^(-2 pi toneHz / rate) a sample once the input is silent, whatever the rate.
double Distortion::tailSeconds (float toneHz)
{
    if (! (toneHz > 0.0f))
        return 0.0;
    return -std::log (effect_tail::floorGain) / (2.0 * juce::MathConstants<double>::pi * static_cast<double> (toneHz));
}

void Distortion::setTone (float hz)
{
    toneHz = hz;
    updateTone();
}

void Distortion::updateTone()
{
    toneCoef = 1.0f - std::exp (-6.2831855f * toneHz / static_cast<float> (sampleRate));
}

float Distortion::processSample (float x) const
{
    const float k = driveGain (drive);
    switch (type)
    {
        case DistType::SoftClip: return softClip (x, k);
        case DistType::HardClip: return hardClip (x, k);
        case DistType::TubeSat: return tubeSat (x, k, ladder_tanh::tanh (k));
        case DistType::Foldback: return foldback (x, k);
        case DistType::Bitcrusher: return bitcrush (x, crushSteps (drive));
    }
    return x;
}

template <typename Curve>
void Distortion::processWith (juce::AudioBuffer<float>& buffer, Curve curve)
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const int numSamples = buffer.getNumSamples();

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = right[i];
        const float sL = curve (xL);
        const float sR = curve (xR);
        toneStateL += (sL - toneStateL) * toneCoef;
        toneStateR += (sR - toneStateR) * toneCoef;
        const float wL = sL - toneStateL;
        const float wR = sR - toneStateR;
        left[i] = xL + (wL - xL) * mix;
        right[i] = xR + (wR - xR) * mix;
    }
}

void Distortion::process (juce::AudioBuffer<float>& buffer)
{
    if (! enabled || buffer.getNumChannels() < 2)
        return;

    // The curve is chosen once per block; each branch runs the same loop with its own inlined curve.
    const float k = driveGain (drive);
    switch (type)
    {
        case DistType::SoftClip: processWith (buffer, [k] (float x) { return softClip (x, k); }); return;
        case DistType::HardClip: processWith (buffer, [k] (float x) { return hardClip (x, k); }); return;
        case DistType::TubeSat:
        {
            const float tanhK = ladder_tanh::tanh (k);
            processWith (buffer, [k, tanhK] (float x) { return tubeSat (x, k, tanhK); });
            return;
        }
        case DistType::Foldback: processWith (buffer, [k] (float x) { return foldback (x, k); }); return;
        case DistType::Bitcrusher:
        {
            const float steps = crushSteps (drive);
            processWith (buffer, [steps] (float x) { return bitcrush (x, steps); });
            return;
        }
    }
    processWith (buffer, [] (float x) { return x; });
}
