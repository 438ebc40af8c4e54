// Cost of one filter channel per sample, driven the way a voice drives it: the cutoff is set before every
// sample (an envelope sweep) or held steady, resonance and drive set once per 256-sample block.
#include "Engine/Filter.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace
{
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;

std::array<float, blockSize> makeInput()
{
    std::array<float, blockSize> in {};
    float phase = 0.0f;
    for (auto& v : in)
    {
        phase += 110.0f / static_cast<float> (sampleRate);
        phase -= std::floor (phase);
        v = 2.0f * phase - 1.0f; // a saw, as the oscillators feed it
    }
    return in;
}

// An envelope sweep from about 4300 Hz down towards 300 Hz over the block.
std::array<float, blockSize> makeCutoffSweep()
{
    std::array<float, blockSize> cutoffs {};
    for (int i = 0; i < blockSize; ++i)
        cutoffs[static_cast<size_t> (i)] = 300.0f + 4000.0f * std::exp (-static_cast<float> (i) / 80.0f);
    return cutoffs;
}

void runFilter (benchmark::State& state, FilterType type, bool sweepCutoff)
{
    juce::ScopedNoDenormals noDenormals;
    Filter filter;
    filter.prepare (sampleRate, blockSize);
    filter.setType (type);
    filter.setDrive (0.3f);
    const auto input = makeInput();
    const auto cutoffs = makeCutoffSweep();

    float sink = 0.0f;
    for (auto _ : state)
    {
        filter.setResonance (0.6f);
        if (! sweepCutoff)
            filter.setCutoff (1200.0f);

        for (int i = 0; i < blockSize; ++i)
        {
            if (sweepCutoff)
                filter.setCutoff (cutoffs[static_cast<size_t> (i)]);
            sink += filter.processSample (input[static_cast<size_t> (i)]);
        }
        benchmark::DoNotOptimize (sink);
    }
    // Shown with an SI prefix: "80n" is 80 ns per sample.
    state.counters["time_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations() * blockSize),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A voice runs its left and right filters side by side on every sample; the two chains overlap.
void runStereoPair (benchmark::State& state, FilterType type)
{
    juce::ScopedNoDenormals noDenormals;
    Filter left, right;
    for (auto* f : { &left, &right })
    {
        f->prepare (sampleRate, blockSize);
        f->setType (type);
        f->setDrive (0.3f);
    }
    const auto input = makeInput();
    const auto cutoffs = makeCutoffSweep();
    float sink = 0.0f;
    for (auto _ : state)
    {
        left.setResonance (0.6f);
        right.setResonance (0.6f);
        for (int i = 0; i < blockSize; ++i)
        {
            const float cutoff = cutoffs[static_cast<size_t> (i)];
            left.setCutoff (cutoff);
            right.setCutoff (cutoff);
            const float x = input[static_cast<size_t> (i)];
            sink += left.processSample (x) + right.processSample (-x);
        }
        benchmark::DoNotOptimize (sink);
    }
    // Per channel sample, comparable with the single-channel figures.
    state.counters["time_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations() * blockSize * 2),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_CAPTURE (runStereoPair, LP24_sweptCutoff, FilterType::LP24);
BENCHMARK_CAPTURE (runStereoPair, LP12_sweptCutoff, FilterType::LP12);
BENCHMARK_CAPTURE (runFilter, LP12_sweptCutoff, FilterType::LP12, true);
BENCHMARK_CAPTURE (runFilter, LP24_sweptCutoff, FilterType::LP24, true);
BENCHMARK_CAPTURE (runFilter, HP12_sweptCutoff, FilterType::HP12, true);
BENCHMARK_CAPTURE (runFilter, HP24_sweptCutoff, FilterType::HP24, true);
BENCHMARK_CAPTURE (runFilter, BP_sweptCutoff, FilterType::BP, true);
BENCHMARK_CAPTURE (runFilter, Notch_sweptCutoff, FilterType::Notch, true);
BENCHMARK_CAPTURE (runFilter, Comb_sweptCutoff, FilterType::Comb, true);
BENCHMARK_CAPTURE (runFilter, Formant_sweptCutoff, FilterType::Formant, true);
BENCHMARK_CAPTURE (runFilter, LP12_steadyCutoff, FilterType::LP12, false);
BENCHMARK_CAPTURE (runFilter, LP24_steadyCutoff, FilterType::LP24, false);
BENCHMARK_CAPTURE (runFilter, HP24_steadyCutoff, FilterType::HP24, false);
BENCHMARK_CAPTURE (runFilter, BP_steadyCutoff, FilterType::BP, false);

// Note start: one sample of a comb that has run for two seconds, then its reset. The reset costs the same
// whatever the comb holds, since it forgets the written cells instead of zeroing the one-second line.
static void Filter_CombSampleAndReset (benchmark::State& state)
{
    Filter filter;
    filter.prepare (sampleRate, blockSize);
    filter.setType (FilterType::Comb);
    filter.setResonance (0.5f);
    for (int i = 0; i < 2 * static_cast<int> (sampleRate); ++i)
        filter.processSample (0.1f);

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (filter.processSample (0.1f));
        filter.reset();
    }
}
BENCHMARK (Filter_CombSampleAndReset);
