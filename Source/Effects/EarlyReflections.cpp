/*
 * Gives the reverb its early echoes. The constructor turns the fixed tap times into sample
 * distances on two 0.1 s lines and sets a 2 kHz low-pass on each cross path. process mixes both
 * inputs into one mono signal, sums six weighted taps per side, and adds the other side's sum,
 * delayed 0.8 ms and filtered, to each output.
 */
#include "EarlyReflections.h"

namespace
{
// Tap times in seconds, each shorter than the 0.1 s line.
constexpr std::array<float, EarlyReflections::tapCount> tapSecondsL { 0.0211f, 0.0274f, 0.0297f, 0.0316f, 0.0330f, 0.0756f };
constexpr std::array<double, EarlyReflections::tapCount> tapGainsL { 0.2, 0.2, 0.14, 0.14, 0.14, 0.11 };
constexpr std::array<float, EarlyReflections::tapCount> tapSecondsR { 0.0246f, 0.0309f, 0.0323f, 0.0354f, 0.0364f, 0.0407f };
constexpr std::array<double, EarlyReflections::tapCount> tapGainsR { 0.2, 0.2, 0.14, 0.14, 0.14, 0.14 };
} // namespace

EarlyReflections::EarlyReflections (int sampleRate)
    : tapsL (0.1f, sampleRate),
      tapsR (0.1f, sampleRate),
      crossDelayL (0.0008f, sampleRate),
      crossDelayR (0.0008f, sampleRate)
{
    // The cross low-pass is designed for 44.1 kHz whatever the actual rate.
    const auto crossCoefficients = juce::IIRCoefficients::makeLowPass (44100.0, 2000.0);
    crossFilterL.setCoefficients (crossCoefficients);
    crossFilterR.setCoefficients (crossCoefficients);

    for (size_t i = 0; i < tapCount; ++i)
    {
        tapDistancesL[i] = tapsL.samplesFor (tapSecondsL[i]);
        tapDistancesR[i] = tapsR.samplesFor (tapSecondsR[i]);
    }
}

void EarlyReflections::clear()
{
    for (auto* line : { &tapsL, &tapsR, &crossDelayL, &crossDelayR })
        line->clear();
    crossFilterL.reset();
    crossFilterR.reset();
    outL = outR = 0.0f;
}

float EarlyReflections::tapSum (const ZarvoDelay& line, const TapDistances& distances,
                                const std::array<double, tapCount>& gains)
{
    double sum = 0.0;
    for (size_t i = 0; i < tapCount; ++i)
        sum += static_cast<double> (line.readSamples (distances[i])) * gains[i];
    return static_cast<float> (sum);
}

void EarlyReflections::process (float inL, float inR)
{
    // Each input is scaled by about 1/sqrt 2. For example, inL = inR = 1 gives x ≈ 1.414.
    const auto x = static_cast<float> (static_cast<double> (inL * 0.70710677f) + inR * 0.7071067811865476);

    // The taps are read before the new sample is written, so each one reaches only into past
    // input.
    const float sumL = tapSum (tapsL, tapDistancesL, tapGainsL);
    const float sumR = tapSum (tapsR, tapDistancesR, tapGainsR);
    tapsL.write (x);
    tapsR.write (x);

    // Each cross path is read before it takes this sample's sum, so what reaches the other side is
    // older by the cross delay.
    const float fR = crossFilterR.processSingleSampleRaw (crossDelayR.read());
    crossDelayR.write (sumR);
    const float fL = crossFilterL.processSingleSampleRaw (crossDelayL.read());
    crossDelayL.write (sumL);

    outL = sumL + fR;
    outR = sumR + fL;
}
