/*
 * Runs a stereo chorus, ensemble or flanger as a modulated delay line, or a phaser as four
 * all-pass stages per side, with one sine LFO driving every type. prepare sizes the two
 * 8192-sample lines and clears all state. process returns without touching the buffer while the
 * lines are empty or there are fewer than two channels. It picks the path by type once per block.
 * Both paths take LFO values in runs of at most lfoStretch from renderLfo, which advances the
 * shared phase. prepare and setRate both recompute the phase increment, so a rate set before
 * prepare is carried to the new sample rate.
 */
#include "Chorus.h"

#include "EffectTail.h"
#include "Engine/CycleSine.h"

#include <algorithm>
#include <cmath>

namespace
{
// lineLength is a power of two, so masking with this wraps an index into the line in one step.
constexpr int lineMask = Chorus::lineLength - 1;
constexpr float maxDelay = static_cast<float> (Chorus::lineLength - 2);

// Written so that NaN lands on the lower limit and can never index outside the line.
float limitDelay (float d) { return d >= 1.0f ? (d <= maxDelay ? d : maxDelay) : 1.0f; }

// Four first-order all-passes, (c + z^-1) / (1 + c z^-1) each: unity gain at every frequency, so the sweep of c
// moves only the phase, and the notches come from the dry signal the mix adds back.
float allStages (std::array<float, 4>& inputs, std::array<float, 4>& outputs, float u, float c)
{
    // Each stage's output becomes the next stage's input, so the four phase shifts add up.
    for (size_t n = 0; n < inputs.size(); ++n)
    {
        // Works (c + z^-1) / (1 + c z^-1) as y = x[n-1] + c (x - y[n-1]), where inputs[n] holds
        // x[n-1] and outputs[n] holds y[n-1].
        const float y = inputs[n] + (u - outputs[n]) * c;
        inputs[n] = u;
        outputs[n] = y;
        u = y;
    }
    return u;
}
} // namespace

void Chorus::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    bufferL.assign (static_cast<size_t> (lineLength), 0.0f);
    bufferR.assign (static_cast<size_t> (lineLength), 0.0f);
    writePos = 0;
    lfoPhase = 0.0;
    phaserStateL.fill (0.0f);
    phaserStateR.fill (0.0f);
    phaserOutputL.fill (0.0f);
    phaserOutputR.fill (0.0f);
    updateLFORate();
}

void Chorus::reset()
{
    writePos = 0;
    lfoPhase = 0.0;
    std::fill (bufferL.begin(), bufferL.end(), 0.0f);
    std::fill (bufferR.begin(), bufferR.end(), 0.0f);
    phaserStateL.fill (0.0f);
    phaserStateR.fill (0.0f);
    phaserOutputL.fill (0.0f);
    phaserOutputR.fill (0.0f);
}

void Chorus::setRate (float hz)
{
    rate = hz;
    updateLFORate();
}

void Chorus::updateLFORate() { lfoIncrement = static_cast<double> (rate) / sampleRate; }

void Chorus::setFeedback (float f) { feedback = limitFeedback (f); }

// The phaser's stages each ring with their pole at -c; the delay types hold their longest delay for every pass
// round the feedback.
double Chorus::tailSeconds (ModFXType type, float depth, float feedback, double sampleRate)
{
    // A sample rate that is not positive falls back to 44.1 kHz, so the divisions stay finite.
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const double swing = std::abs (static_cast<double> (depth));
    if (type == ModFXType::Phaser)
        return 4.0 * (1.0 + effect_tail::passesToFloor (0.99 * swing)) / rate;

    const double base = type == ModFXType::Flanger ? 0.002 : 0.020;
    // Chorus and ensemble sit at 20 ms and flanger at 2 ms, swung by up to depth times that, but
    // never past what the line holds. For example, chorus at depth 0.5 and 48 kHz gives 0.02 * 1.5
    // = 0.03 s, under 8190 / 48000 ≈ 0.17 s.
    const double longest = std::min (base * (1.0 + swing), static_cast<double> (maxDelay) / rate);
    return longest * (1.0 + effect_tail::passesToFloor (limitFeedback (feedback)));
}

float Chorus::readDelay (const std::vector<float>& line, float delaySamples) const
{
    // Wraps the read position once. For example, writePos 10 and delay 20.5 give -10.5 + 8192 =
    // 8181.5, which reads halfway between slots 8181 and 8182.
    float pos = static_cast<float> (writePos) - delaySamples;
    if (pos < 0.0f)
        pos += static_cast<float> (lineLength);
    const int whole = static_cast<int> (pos);
    const int i0 = whole & lineMask;
    const int i1 = (i0 + 1) & lineMask;
    const float frac = pos - static_cast<float> (whole);
    const float a = line[static_cast<size_t> (i0)];
    return a + (line[static_cast<size_t> (i1)] - a) * frac;
}

// The next count values of the LFO, sin (2 pi phase): the phases first, then their sines four at a time.
void Chorus::renderLfo (float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Phases are stored in `values` first, then replaced in place by their sines.
        values[i] = static_cast<float> (lfoPhase);
        lfoPhase += lfoIncrement;
        // A single subtraction keeps the phase in 0..1 as long as the increment stays below 1.
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;
    }
    cycle_sine::sinesOfPhasesInPlace (values, count);
}

void Chorus::process (juce::AudioBuffer<float>& buffer)
{
    if (! enabled || buffer.getNumChannels() < 2 || bufferL.empty())
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    if (type == ModFXType::Phaser)
        processPhaser (left, right, buffer.getNumSamples());
    else
        processDelay (left, right, buffer.getNumSamples());
}

void Chorus::processPhaser (float* left, float* right, int numSamples)
{
    // Cuts the block into runs of at most lfoStretch, so a fixed 64-value LFO buffer serves any
    // block size.
    float lfo[lfoStretch] {};
    for (int start = 0; start < numSamples; start += lfoStretch)
    {
        const int count = std::min (lfoStretch, numSamples - start);
        renderLfo (lfo, count);
        for (int i = start; i < start + count; ++i)
        {
            // The coefficient sweeps through ±0.99 * depth. For depth within -1..1, each stage's
            // pole at -c stays inside the unit circle.
            const float c = lfo[i - start] * depth * 0.99f;
            const float xL = left[i];
            const float xR = right[i];
            // Adds mix times the difference between wet and dry to the dry signal: mix 0 leaves
            // the input as it is, and mix 1 gives only the all-pass output.
            left[i] = xL + (allStages (phaserStateL, phaserOutputL, xL, c) - xL) * mix;
            right[i] = xR + (allStages (phaserStateR, phaserOutputR, xR, c) - xR) * mix;
        }
    }
}

void Chorus::processDelay (float* left, float* right, int numSamples)
{
    // The base delay in milliseconds. The LFO moves it by depth times itself in either direction.
    const float base = type == ModFXType::Flanger ? 2.0f : 20.0f;
    const float swing = depth * base;
    const float rateF = static_cast<float> (sampleRate);

    float lfo[lfoStretch] {};
    for (int i = 0; i < numSamples; ++i)
    {
        // Refills the LFO buffer every lfoStretch samples; the last run is cut short to the
        // samples that remain.
        if (i % lfoStretch == 0)
            renderLfo (lfo, std::min (lfoStretch, numSamples - i));
        const float s = lfo[i % lfoStretch];
        // The two sides use opposite signs, so they move against each other. For example, chorus
        // at depth 0.5, s = 1 and 48 kHz gives a left delay of 30 ms = 1440 samples and a right
        // delay of 10 ms = 480 samples.
        const float dL = limitDelay ((base + swing * s) * rateF * 0.001f);
        const float dR = limitDelay ((base - swing * s) * rateF * 0.001f);
        // Both sides are read before this sample is written, so each read reaches only into past
        // input.
        const float delayedL = readDelay (bufferL, dL);
        const float delayedR = readDelay (bufferR, dR);

        const float xL = left[i];
        const float xR = right[i];
        // The line stores the input plus feedback times the delayed signal. setFeedback keeps
        // feedback at 0.98 or below, so the loop decays.
        bufferL[static_cast<size_t> (writePos)] = xL + feedback * delayedL;
        bufferR[static_cast<size_t> (writePos)] = xR + feedback * delayedR;
        writePos = (writePos + 1) & lineMask;

        left[i] = xL + (delayedL - xL) * mix;
        right[i] = xR + (delayedR - xR) * mix;
    }
}
