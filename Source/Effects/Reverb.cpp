/*
 * Runs the stereo reverb. `prepare` builds the early and late stages at the new rate, sizes the
 * predelay rings and works out the predelay in samples again; `process` returns at once unless the
 * reverb is ready and audible, then hands the channel pointers to `processSamples`. Each sample is
 * predelayed and fed to the early stage in stereo and to the late stage as a mono mid. The late
 * output is then damped, a fifth of the early output is added, width narrows the result, and it is
 * blended with the dry input. `tailSeconds` estimates the ring-out from the same size mapping
 * without needing an instance.
 */
#include "Reverb.h"

#include "EffectTail.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double diffusionSeconds = 0.6;
constexpr double tankTripSeconds = 0.9;
} // namespace

void RQReverb::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    invSampleRate = 1.0 / newSampleRate;
    time = 0.0;

    // The stages take an integer rate, so a rate such as 44100.5 reaches them as 44100.
    const auto rate = static_cast<int> (newSampleRate);
    late = std::make_unique<LateReverb> (rate);
    early = std::make_unique<EarlyReflections> (rate);
    late->decay = decayForSize (size);

    dampStateL = 0.0f;
    dampStateR = 0.0f;
    // `assign` sizes the rings on the first prepare and silences them on later ones. `setPredelay`
    // then works out the sample count again, because that count depends on the new rate.
    predelayL.assign (static_cast<size_t> (predelayLength), 0.0f);
    predelayR.assign (static_cast<size_t> (predelayLength), 0.0f);
    predelayWritePos = 0;
    setPredelay (predelayMs);
}

void RQReverb::reset()
{
    time = 0.0;
    dampStateL = 0.0f;
    dampStateR = 0.0f;
    std::fill (predelayL.begin(), predelayL.end(), 0.0f);
    std::fill (predelayR.begin(), predelayR.end(), 0.0f);
    predelayWritePos = 0;
    if (late != nullptr)
        late->clear();
    if (early != nullptr)
        early->clear();
}

// A trip round the tank's figure eight passes the recirculation gain four times. How long a trip takes and how long
// the diffusion rings were measured on noise bursts at 8 to 192 kHz (the low rates ring longest), with room to spare.
double RQReverb::tailSeconds (float size, float predelayMs, double sampleRate)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // Clamped to what the predelay ring can reach, 9599 samples at this rate, which is the same
    // limit `setPredelay` applies.
    const double predelay = std::clamp (static_cast<double> (predelayMs) * 0.001, 0.0, (predelayLength - 1) / rate);
    const double decay = std::clamp (static_cast<double> (decayForSize (size)), 0.0, 1.0);
    // Example: size 0.5 gives decay 0.515, so one trip keeps 0.515^4, about 0.070. The result of
    // passesToFloor for that gain is multiplied by 0.9 s.
    return predelay + diffusionSeconds + tankTripSeconds * effect_tail::passesToFloor (std::pow (decay, 4.0));
}

void RQReverb::setSize (float s)
{
    size = s;
    // Before prepare only the size is stored; prepare applies it to the new late stage.
    if (late != nullptr)
        late->decay = decayForSize (s);
}

void RQReverb::setPredelay (float ms)
{
    predelayMs = ms;
    // Written so that NaN gives no predelay.
    const double samples = static_cast<double> (ms) * sampleRate / 1000.0;
    constexpr int maxSamples = predelayLength - 1;
    // Example: 250 ms at 48 kHz is 12000 samples, which is above 9599, so it holds at 9599;
    // fractional samples are truncated.
    predelaySamples = samples >= 0.0 ? (samples < maxSamples ? static_cast<int> (samples) : maxSamples) : 0;
}

void RQReverb::process (juce::AudioBuffer<float>& buffer)
{
    if (! enabled || late == nullptr || buffer.getNumChannels() < 1)
        return;
    // Below this the block passes untouched and no state moves; the tail resumes when the mix rises again.
    if (mix < silentMix)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : left;
    processSamples (left, right, buffer.getNumSamples());
}

void RQReverb::processSamples (float* left, float* right, int numSamples)
{
    // Damping 0 gives g = 1, so the late output passes unfiltered; damping 1 gives g = 0.05, a
    // heavy low-pass.
    const float g = 1.0f - 0.95f * damping;
    const bool narrow = width < 0.999f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];

        float pl = inL, pr = inR;
        if (predelaySamples > 0)
        {
            // The read trails the write by predelaySamples, wrapped round the ring: write position
            // 100 with 480 samples reads index 9220. The read happens before the write, so even a
            // 9599-sample delay never returns the sample just written.
            int r = predelayWritePos - predelaySamples;
            if (r < 0)
                r += predelayLength;
            pl = predelayL[static_cast<size_t> (r)];
            pr = predelayR[static_cast<size_t> (r)];
            predelayL[static_cast<size_t> (predelayWritePos)] = inL;
            predelayR[static_cast<size_t> (predelayWritePos)] = inR;
            if (++predelayWritePos == predelayLength)
                predelayWritePos = 0;
        }

        early->process (pl, pr);
        // The late stage gets the mono mid of the predelayed input on both of its inputs.
        const float m = (pl + pr) * 0.5f;
        late->process (static_cast<float> (time), m, m);

        dampStateL += (late->outL - dampStateL) * g;
        dampStateR += (late->outR - dampStateR) * g;
        float wetL = dampStateL + 0.2f * early->outL;
        float wetR = dampStateR + 0.2f * early->outR;

        if (narrow)
        {
            const float mid = (wetL + wetR) * 0.5f;
            // Width 0 leaves only the mid in both channels; widths in between scale the side part.
            wetL = mid + width * (wetL - mid);
            wetR = mid + width * (wetR - mid);
        }

        // Linear crossfade between the untouched input and the wet signal.
        left[i] = inL * (1.0f - mix) + mix * wetL;
        right[i] = inR * (1.0f - mix) + mix * wetR;
        // Running seconds for the late stage; prepare and reset return it to zero.
        time += invSampleRate;
    }
}
