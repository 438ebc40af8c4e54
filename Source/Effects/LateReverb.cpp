/*
 * Runs the two tanks one sample at a time. Each side passes its input through a nested allpass,
 * delays, a slowly modulated allpass, more delays and a second nested allpass, then writes the
 * result into its last line. The left tank starts from the right tank's last line through a
 * low-pass, and the right tank from the left's, which closes one loop across both sides. Each tank
 * also takes the other side's input partway through.
 */
#include "LateReverb.h"

LateReverb::LateReverb (int sampleRate)
    : apL1 (0.0083f, 0.7f, sampleRate),
      apL2 (0.022f, 0.5f, sampleRate),
      apL3 (0.030f, 0.5f, sampleRate),
      apL4 (0.0098f, 0.6f, sampleRate),
      wrapL ([this] (float x) { return apL2.process (apL1.process (x)); }),
      nestL1 (0.047f, 0.3f, &wrapL, sampleRate),
      nestL2 (0.0292f, 0.3f, &apL4, sampleRate),
      dL1 (0.005f, sampleRate),
      dL2 (0.067f, sampleRate),
      dL3 (0.015f, sampleRate),
      dL4 (0.108f, sampleRate),
      apR1 (0.0093f, 0.7f, sampleRate),
      apR2 (0.023f, 0.5f, sampleRate),
      apR3 (0.031f, 0.5f, sampleRate),
      apR4 (0.0108f, 0.6f, sampleRate),
      wrapR ([this] (float x) { return apR2.process (apR1.process (x)); }),
      nestR1 (0.027f, 0.3f, &wrapR, sampleRate),
      nestR2 (0.0282f, 0.3f, &apR4, sampleRate),
      dR1 (0.006f, sampleRate),
      dR2 (0.068f, sampleRate),
      dR3 (0.016f, sampleRate),
      dR4 (0.109f, sampleRate),
      modulationL (0.57, apL3),
      modulationR (0.67, apR3)
{
    // Both recirculation low-passes cut at 2.5 kHz at the actual sample rate.
    const auto inputCoefficients = juce::IIRCoefficients::makeLowPass (sampleRate, 2500.0);
    lpL.setCoefficients (inputCoefficients);
    lpR.setCoefficients (inputCoefficients);
}

void LateReverb::clear()
{
    for (auto* allpass : { &apL1, &apL2, &apL3, &apL4, &apR1, &apR2, &apR3, &apR4 })
        allpass->clear();
    for (auto* nested : { &nestL1, &nestL2, &nestR1, &nestR2 })
        nested->clear();
    for (auto* line : { &dL1, &dL2, &dL3, &dL4, &dR1, &dR2, &dR3, &dR4 })
        line->clear();
    lpL.reset();
    lpR.reset();
    outL = outR = 0.0f;
}

void LateReverb::process (float time, float inL, float inR)
{
    // Converts the running time in seconds into radians for the modulation sines.
    const double phase = static_cast<double> (time) * juce::MathConstants<double>::twoPi;

    apL3.modulation = modulationL.at (phase);
    // The loop input is scaled by `decay` on each pass, so it sets how fast the tail dies away.
    const float aL = nestL1.process (lpL.processSingleSampleRaw (dR4.read()) * decay + inL);
    const float bL = dL2.process (apL3.process (dL1.process (aL)));
    const float fL = nestL2.process (dL3.process (bL) * decay + inR);
    // The right tank reads dL4 after this write, within the same sample.
    dL4.write (fL);
    // The output is half the sum of three points along the tank.
    outL = static_cast<float> ((static_cast<double> (aL) + bL + fL) * 0.5);

    apR3.modulation = modulationR.at (phase);
    const float aR = nestR1.process (lpR.processSingleSampleRaw (dL4.read()) * decay + inR);
    const float bR = dR2.process (apR3.process (dR1.process (aR)));
    const float fR = nestR2.process (dR3.process (bR) * decay + inL);
    dR4.write (fR);
    outR = static_cast<float> ((static_cast<double> (aR) + bR + fR) * 0.5);
}
