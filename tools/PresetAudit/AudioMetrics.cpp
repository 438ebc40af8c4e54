/*
 * Computes level, loudness, spectrum and stereo measurements of a StereoRender. toSample turns
 * time ranges into sample indices clamped to the render. The spectral measures share
 * addFramePower, which windows a frame of the mid signal, runs signal_measure's fft and adds each
 * bin's power, and averageSpectrum, which sums such frames across a range. Empty or silent input
 * falls to a fixed floor, not minus infinity.
 */
#include "AudioMetrics.h"

#include "common/SignalMeasure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace audit
{
namespace
{
double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }

int toSample (const StereoRender& r, double seconds)
{
    // At 48 kHz, 0.5 s is sample 24000; negative times give 0 and times past the end give
    // numSamples(), so a range never indexes outside the render.
    return std::clamp (static_cast<int> (seconds * r.sampleRate), 0, r.numSamples());
}

using signal_measure::fft;

void addFramePower (const StereoRender& r, int start, std::vector<std::complex<double>>& frame, std::vector<double>& power)
{
    const int size = static_cast<int> (frame.size());
    for (int i = 0; i < size; ++i)
    {
        // A symmetric Hann window over size - 1 applied to the mid signal (L + R) / 2; samples
        // before 0 or past the end read as 0, so a frame may overhang the render.
        const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / (size - 1));
        const int idx = start + i;
        const bool inside = idx >= 0 && idx < r.numSamples();
        frame[static_cast<size_t> (i)] = inside ? w * 0.5 * (r.left[static_cast<size_t> (idx)] + r.right[static_cast<size_t> (idx)]) : 0.0;
    }
    fft (frame);
    // Power is added into running sums, so callers start power at zero and keep it no longer than
    // half the frame.
    for (size_t k = 0; k < power.size(); ++k)
        power[k] += std::norm (frame[k]);
}

// Power spectrum of the mid signal, summed over half-overlapping Hann-windowed frames.
std::vector<double> averageSpectrum (const StereoRender& r, double from, double to, int order)
{
    const int size = 1 << order;
    std::vector<double> power (static_cast<size_t> (size / 2), 0.0);
    std::vector<std::complex<double>> frame (static_cast<size_t> (size));
    const int start = toSample (r, from), end = toSample (r, to);

    // Frames hop by half their length, and a trailing part shorter than a frame is dropped. At
    // order 13 and 48 kHz, 0 to 1 s gives ten frames, starting at 0, 4096, and so on up to 36864.
    for (int pos = start; pos + size <= end; pos += size / 2)
        addFramePower (r, pos, frame, power);
    return power;
}
} // namespace

std::vector<double> framePowerSpectrum (const StereoRender& r, int startSample, int order)
{
    std::vector<double> power (static_cast<size_t> (1 << (order - 1)), 0.0);
    std::vector<std::complex<double>> frame (static_cast<size_t> (1 << order));
    addFramePower (r, startSample, frame, power);
    return power;
}

bool allFiniteAndNormal (const StereoRender& r)
{
    // 1.1754944e-38 is the smallest normal float, so NaN, infinities and denormals fail while
    // exact zeros pass.
    const auto ok = [] (float v) { return std::isfinite (v) && (v == 0.0f || std::abs (v) >= 1.1754944e-38f); };
    return std::all_of (r.left.begin(), r.left.end(), ok) && std::all_of (r.right.begin(), r.right.end(), ok);
}

double truePeakDb (const StereoRender& r)
{
    // 4x oversampling with a Hann-windowed sinc interpolator, close to a broadcast true-peak meter. An
    // inter-sample peak stays within a few dB of its neighbours, so only the spans next to a sample within 6 dB
    // of the sample peak are interpolated.
    constexpr int factor = 4, taps = 16;
    // Row `phase` interpolates phase/4 of a sample past x[i]. Phase 0 would be the sample itself,
    // already counted in samplePeak, so only rows 1 to 3 are built.
    std::array<std::array<double, 2 * taps>, factor> kernel {};
    for (int phase = 1; phase < factor; ++phase)
        for (int k = -taps + 1; k <= taps; ++k)
        {
            const double d = k - static_cast<double> (phase) / factor;
            // The index k + taps - 1 maps k from -15..16 onto 0..31, and a Hann taper that reaches
            // zero at |d| = taps shapes the sinc.
            kernel[static_cast<size_t> (phase)][static_cast<size_t> (k + taps - 1)]
                = std::sin (M_PI * d) / (M_PI * d) * (0.5 + 0.5 * std::cos (M_PI * d / taps));
        }

    double samplePeak = 0.0;
    for (const auto* channel : { &r.left, &r.right })
        for (const auto v : *channel)
            samplePeak = std::max (samplePeak, static_cast<double> (std::abs (v)));

    double peak = samplePeak;
    // Half the sample peak is the 6 dB of the comment above; a pair with both samples below it is
    // skipped.
    const double worthInterpolating = 0.5 * samplePeak;
    for (const auto* channel : { &r.left, &r.right })
    {
        const auto& x = *channel;
        const int n = static_cast<int> (x.size());
        for (int i = 0; i + 1 < n; ++i)
        {
            if (std::max (std::abs (x[static_cast<size_t> (i)]), std::abs (x[static_cast<size_t> (i + 1)])) < worthInterpolating)
                continue;
            for (int phase = 1; phase < factor; ++phase)
            {
                double acc = 0.0;
                // k is clipped so the kernel is cut short near either end rather than reading
                // outside x.
                for (int k = std::max (-taps + 1, -i); k <= taps && i + k < n; ++k)
                    acc += x[static_cast<size_t> (i + k)] * kernel[static_cast<size_t> (phase)][static_cast<size_t> (k + taps - 1)];
                peak = std::max (peak, std::abs (acc));
            }
        }
    }
    return toDb (peak);
}

double gatedLoudnessDb (const StereoRender& r)
{
    // At 48 kHz a block is 19200 samples and the hop 4800, a three-quarter overlap. A render
    // shorter than one block has no blocks and returns -240 dB.
    const int block = static_cast<int> (0.4 * r.sampleRate), hop = block / 4;
    std::vector<double> blockPower;
    for (int start = 0; start + block <= r.numSamples(); start += hop)
    {
        double sum = 0.0;
        for (int i = start; i < start + block; ++i)
        {
            const auto idx = static_cast<size_t> (i);
            sum += static_cast<double> (r.left[idx]) * r.left[idx] + static_cast<double> (r.right[idx]) * r.right[idx];
        }
        blockPower.push_back (sum / (2.0 * block));
    }

    const auto gatedMean = [&blockPower] (double thresholdPower)
    {
        double sum = 0.0;
        int count = 0;
        for (const auto p : blockPower)
            if (p > thresholdPower)
            {
                sum += p;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };

    const double absoluteGate = std::pow (10.0, -70.0 / 10.0);
    const double ungated = gatedMean (absoluteGate);
    // The relative gate is the mean of the blocks above -70 dB, lowered by 10 dB (× 0.1);
    // whichever gate is higher decides which blocks are averaged.
    return 10.0 * std::log10 (std::max (gatedMean (std::max (absoluteGate, ungated * 0.1)), 1.0e-24));
}

double rmsDb (const StereoRender& r, double from, double to)
{
    const int start = toSample (r, from), end = toSample (r, to);
    double sum = 0.0;
    for (int i = start; i < end; ++i)
    {
        const auto idx = static_cast<size_t> (i);
        sum += static_cast<double> (r.left[idx]) * r.left[idx] + static_cast<double> (r.right[idx]) * r.right[idx];
    }
    return end > start ? toDb (std::sqrt (sum / (2.0 * (end - start)))) : -240.0;
}

double spectralCentroidHz (const StereoRender& r, double from, double to)
{
    const auto power = averageSpectrum (r, from, to, 13);
    // 4096 bins, each sampleRate / 8192 wide, about 5.86 Hz at 48 kHz; bin 0 (DC) is skipped, and
    // the weighting is by magnitude, the square root of power.
    const double binHz = r.sampleRate / (2.0 * static_cast<double> (power.size()));
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        const double magnitude = std::sqrt (power[k]);
        weighted += magnitude * static_cast<double> (k) * binHz;
        total += magnitude;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

double energyFractionBelow (const StereoRender& r, double hz, double from, double to)
{
    const auto power = averageSpectrum (r, from, to, 13);
    const double binHz = r.sampleRate / (2.0 * static_cast<double> (power.size()));
    double below = 0.0, total = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        total += power[k];
        // A bin counts as below when k × binHz is under hz: at 48 kHz, a limit of 100 Hz takes
        // bins 1 to 17.
        if (static_cast<double> (k) * binHz < hz)
            below += power[k];
    }
    return total > 0.0 ? below / total : 0.0;
}

double stereoWidth (const StereoRender& r)
{
    double mid = 0.0, side = 0.0;
    for (size_t i = 0; i < r.left.size(); ++i)
    {
        const double m = 0.5 * (r.left[i] + r.right[i]), s = 0.5 * (r.left[i] - r.right[i]);
        mid += m * m;
        side += s * s;
    }
    // A render with no mid energy (silence, or left equal to minus right) gives 0.
    return mid > 0.0 ? std::sqrt (side / mid) : 0.0;
}

std::vector<double> envelopeDb (const StereoRender& r, double hopSeconds)
{
    std::vector<double> env;
    // hopSeconds must be positive for the loop to end; a trailing part shorter than one hop gets
    // no value.
    for (double t = 0.0; t + hopSeconds <= r.numSamples() / r.sampleRate; t += hopSeconds)
        env.push_back (rmsDb (r, t, t + hopSeconds));
    return env;
}
} // namespace audit
