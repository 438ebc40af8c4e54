/*
 * Echo effect whose time is converted to samples with the sample rate held when setTimeMs or
 * setTempoSync is called, so prepare should come first. process routes each block by type, either
 * to a single line fed by the mid signal or to two lines shared by ping-pong and stereo. Every
 * path damps the fed-back echo with a one-pole low-pass set by damping, then blends the echo
 * against the dry input. Both lines share one write position, which advance moves on after every
 * sample.
 */
#include "Delay.h"

#include "EffectTail.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Written so that NaN lands on the lower limit.
float limitDelay (float d) { return d >= 1.0f ? (d < Delay::maxDelaySamples ? d : Delay::maxDelaySamples) : 1.0f; }

// Note lengths in beats selected by the time knob when synced.
constexpr std::array<double, 6> syncBeats { 0.125, 0.25, 0.5, 0.75, 1.0, 2.0 };

// Maps 0..2000 ms onto indices 0..5 of syncBeats, and NaN fails both tests and lands on 0. For
// example, 1000 ms gives 0.5 * 5.99 = 2.995, which is index 2, half a beat.
int syncIndex (float timeMs)
{
    const float t = timeMs / 2000.0f;
    const float limited = t > 1.0f ? 1.0f : (t > 0.0f ? t : 0.0f);
    // Scaling by 5.99 instead of 6 keeps 2000 ms on index 5 rather than one past the end.
    return static_cast<int> (5.99f * limited);
}
} // namespace

void Delay::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    bufferL.assign (static_cast<size_t> (lineLength), 0.0f);
    bufferR.assign (static_cast<size_t> (lineLength), 0.0f);
    writePos = 0;
    dampStateL = 0.0f;
    dampStateR = 0.0f;
}

void Delay::reset()
{
    writePos = 0;
    dampStateL = 0.0f;
    dampStateR = 0.0f;
    std::fill (bufferL.begin(), bufferL.end(), 0.0f);
    std::fill (bufferR.begin(), bufferR.end(), 0.0f);
}

void Delay::setFeedback (float f) { feedback = limitFeedback (f); }

void Delay::setTimeMs (float ms) { delaySamples = limitDelay (static_cast<float> (sampleRate) * ms * 0.001f); }

void Delay::setTempoSync (bool, double bpm, float timeMs)
{
    // Written this way so that NaN fails the first test as well.
    if (! (bpm > 0.0) || ! std::isfinite (bpm))
        return;

    const auto seconds = syncedSeconds (bpm, timeMs);
    // The `* 1000 * 0.001` cancels, leaving seconds times the rate. For example, 120 bpm with
    // index 4 (one beat) gives 0.5 s, which is 24000 samples at 48 kHz.
    delaySamples = limitDelay (static_cast<float> (sampleRate) * (seconds * 1000.0f) * 0.001f);
}

float Delay::syncedSeconds (double bpm, float timeMs)
{
    return static_cast<float> (syncBeats[static_cast<size_t> (syncIndex (timeMs))] / (bpm / 60.0));
}

// Every pass round the feedback takes one delay time; the stereo type's right echo takes 1.02 of it.
double Delay::tailSeconds (double delaySeconds, float feedback, double sampleRate)
{
    // The longest delay the line holds, in seconds, using 44.1 kHz when the rate is not positive.
    const double longest = static_cast<double> (maxDelaySamples) / (sampleRate > 0.0 ? sampleRate : 44100.0);
    // The factor 1.02 is applied for every type, so the result covers stereo's later right echo.
    const double echo = 1.02 * std::clamp (delaySeconds, 0.0, longest);
    return echo * (1.0 + effect_tail::passesToFloor (limitFeedback (feedback)));
}

float Delay::readAt (const std::vector<float>& line, float delay) const
{
    float pos = static_cast<float> (writePos) - delay;
    if (pos < 0.0f)
        pos += static_cast<float> (lineLength);
    const int whole = static_cast<int> (pos);
    // Adding lineLength to a tiny negative position can round up to exactly lineLength in float;
    // this folds that case back to slot 0.
    const int i0 = whole < lineLength ? whole : whole - lineLength;
    const int i1 = i0 + 1 < lineLength ? i0 + 1 : 0;
    const float frac = pos - static_cast<float> (whole);
    const float a = line[static_cast<size_t> (i0)];
    return a + (line[static_cast<size_t> (i1)] - a) * frac;
}

void Delay::process (juce::AudioBuffer<float>& buffer)
{
    if (! enabled || buffer.getNumChannels() < 2 || bufferL.empty())
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const int numSamples = buffer.getNumSamples();
    // Damping 0 gives g = 1, which means no filtering; damping 1 gives g = 0.1, a heavy low-pass
    // on what feeds back.
    const float g = 1.0f - 0.9f * damping;

    switch (type)
    {
        case DelayType::PingPong: processTwoLines (left, right, numSamples, g, delaySamples, true); return;
        case DelayType::Stereo:
            // The right echo comes 1.02 times as late, but never from beyond the end of the line.
            processTwoLines (left, right, numSamples, g, std::min (1.02f * delaySamples, maxDelaySamples), false);
            return;
        // Mono, and any value outside the enum, leaves the switch and reaches processMono below.
        case DelayType::Mono: break;
    }
    processMono (left, right, numSamples, g);
}

void Delay::processMono (float* left, float* right, int numSamples, float g)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = right[i];
        // A single line carries the mid signal, and both outputs get the same echo.
        const float delayed = readAt (bufferL, delaySamples);
        dampStateL += (delayed - dampStateL) * g;
        // The damped echo feeds back, while the undamped `delayed` is what the listener hears.
        bufferL[static_cast<size_t> (writePos)] = (xL + xR) * 0.5f + dampStateL * feedback;
        advance();
        left[i] = xL + (delayed - xL) * mix;
        right[i] = xR + (delayed - xR) * mix;
    }
}

// Ping-pong and stereo both run two lines that each feed back into themselves (no cross-feed). Ping-pong keeps
// each line's damping in the other side's state and swaps the outputs; stereo reads the right line later.
void Delay::processTwoLines (float* left, float* right, int numSamples, float g, float delayR, bool pingPong)
{
    // In ping-pong, the left line's filter state is kept in dampStateR, the side on which that
    // line is heard.
    float stateOfL = pingPong ? dampStateR : dampStateL;
    float stateOfR = pingPong ? dampStateL : dampStateR;
    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = right[i];
        const float dL = readAt (bufferL, delaySamples);
        const float dR = readAt (bufferR, delayR);
        stateOfL += (dL - stateOfL) * g;
        stateOfR += (dR - stateOfR) * g;
        bufferL[static_cast<size_t> (writePos)] = xL + stateOfL * feedback;
        bufferR[static_cast<size_t> (writePos)] = xR + stateOfR * feedback;
        advance();
        // Ping-pong plays each line on the opposite side; stereo keeps each line on its own side.
        left[i] = xL + ((pingPong ? dR : dL) - xL) * mix;
        right[i] = xR + ((pingPong ? dL : dR) - xR) * mix;
    }
    (pingPong ? dampStateR : dampStateL) = stateOfL;
    (pingPong ? dampStateL : dampStateR) = stateOfR;
}
