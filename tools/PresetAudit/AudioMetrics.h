#pragma once

#include <vector>

// Measurements of one stereo render, as a mastering engineer would read them.
namespace audit
{
struct StereoRender
{
    double sampleRate = 48000.0;
    std::vector<float> left, right;

    int numSamples() const { return static_cast<int> (left.size()); }
};

double truePeakDb (const StereoRender&);          // 4x oversampled peak, dBFS
double gatedLoudnessDb (const StereoRender&);     // 400 ms blocks, absolute -70 and relative -10 dB gates
double rmsDb (const StereoRender&, double fromSeconds, double toSeconds);
double spectralCentroidHz (const StereoRender&, double fromSeconds, double toSeconds);
double energyFractionBelow (const StereoRender&, double hz, double fromSeconds, double toSeconds);
double stereoWidth (const StereoRender&);         // side RMS / mid RMS
bool allFiniteAndNormal (const StereoRender&);

// Power spectrum of one Hann-windowed frame of 2^order samples of the mid signal (zeros outside the render).
std::vector<double> framePowerSpectrum (const StereoRender&, int startSample, int order);

// Short-time RMS envelope in dB, one value per `hopSeconds`.
std::vector<double> envelopeDb (const StereoRender&, double hopSeconds);
} // namespace audit
