#pragma once

// Measurements on rendered signals, shared by all DSP tests.
#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace signal_measure
{
inline double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

inline double rms (const std::vector<float>& x) { return rms (x.data(), static_cast<int> (x.size())); }

inline double peak (const float* x, int n)
{
    double p = 0.0;
    for (int i = 0; i < n; ++i)
        p = std::max (p, static_cast<double> (std::abs (x[i])));
    return p;
}

inline double peak (const std::vector<float>& x) { return peak (x.data(), static_cast<int> (x.size())); }

inline double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1e-12)); }

inline bool allFinite (const float* x, int n)
{
    return std::all_of (x, x + n, [] (float v) { return std::isfinite (v); });
}

inline bool allFinite (const std::vector<float>& x) { return allFinite (x.data(), static_cast<int> (x.size())); }

// Frequency from upward zero crossings, interpolated between samples; the signal's mean is removed first.
inline double frequencyByZeroCrossings (const float* x, int n, double sampleRate)
{
    double mean = 0.0;
    for (int i = 0; i < n; ++i)
        mean += x[i];
    mean /= std::max (n, 1);

    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = 1; i < n; ++i)
    {
        const double a = x[i - 1] - mean, b = x[i] - mean;
        if (a < 0.0 && b >= 0.0)
        {
            const double t = (i - 1) + a / (a - b);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

inline double frequencyByZeroCrossings (const std::vector<float>& x, double sampleRate)
{
    return frequencyByZeroCrossings (x.data(), static_cast<int> (x.size()), sampleRate);
}

// Amplitude of one frequency component (single-bin DFT with a Hann window), relative to a unit sine.
inline double toneAmplitude (const float* x, int n, double frequency, double sampleRate)
{
    std::complex<double> acc {};
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / (n - 1));
        const double phase = 2.0 * M_PI * frequency * i / sampleRate;
        acc += w * x[i] * std::complex<double> (std::cos (phase), -std::sin (phase));
        windowSum += w;
    }
    return 2.0 * std::abs (acc) / windowSum;
}

// Steady-state gain of a processor for a sine: feeds `settle + measure` samples, measures the tail.
inline double sineGain (const std::function<float (float)>& process, double frequency, double sampleRate,
                        int settle = 4096, int measure = 8192)
{
    std::vector<float> out (static_cast<size_t> (measure));
    for (int i = 0; i < settle + measure; ++i)
    {
        const auto in = static_cast<float> (std::sin (2.0 * M_PI * frequency * i / sampleRate));
        const float y = process (in);
        if (i >= settle)
            out[static_cast<size_t> (i - settle)] = y;
    }
    return toneAmplitude (out.data(), measure, frequency, sampleRate);
}

// In-place iterative radix-2 FFT; the size must be a power of two.
inline void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * M_PI / static_cast<double> (len));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < len / 2; ++k, w *= step)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Power spectrum of the first power-of-two samples of x under a four-term Blackman-Harris window (sidelobes below
// -92 dB): bin b holds the power at b x sampleRate / size.
inline std::vector<double> powerSpectrum (const float* x, int n)
{
    size_t size = 1;
    while (size * 2 <= static_cast<size_t> (n))
        size *= 2;
    std::vector<std::complex<double>> bins (size);
    for (size_t i = 0; i < size; ++i)
    {
        const double t = 2.0 * M_PI * static_cast<double> (i) / static_cast<double> (size);
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        bins[i] = w * x[i];
    }
    fft (bins);
    std::vector<double> power (size / 2 + 1);
    for (size_t b = 0; b < power.size(); ++b)
        power[b] = std::norm (bins[b]);
    return power;
}

// Share of x's power (DC aside) that lies away from the harmonics of f: what a periodic signal at f holds of
// aliases and noise.
inline double inharmonicFraction (const std::vector<float>& x, double f, double sampleRate)
{
    const auto power = powerSpectrum (x.data(), static_cast<int> (x.size()));
    const double binHz = sampleRate / (2.0 * static_cast<double> (power.size() - 1));
    constexpr double halfWidth = 4.0; // the window's main lobe, in bins
    double total = 0.0, away = 0.0;
    for (size_t b = 0; b < power.size(); ++b)
    {
        const double hz = static_cast<double> (b) * binHz;
        if (hz < halfWidth * binHz)
            continue;
        const double harmonic = std::round (hz / f);
        total += power[b];
        if (harmonic < 1.0 || std::abs (hz - harmonic * f) > halfWidth * binHz)
            away += power[b];
    }
    return total > 0.0 ? away / total : 0.0;
}
} // namespace signal_measure
