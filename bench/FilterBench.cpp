// Cost of one filter channel per sample, driven the way a voice drives it: the cutoff is set before every
// sample (an envelope sweep), resonance and drive once per 256-sample block. Items processed = samples, so
// the "items_per_second" column reads as samples per second; the ns per sample is time / 256.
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

void runFilter (benchmark::State& state, FilterType type, bool sweepCutoff)
{
    juce::ScopedNoDenormals noDenormals;
    Filter filter;
    filter.prepare (sampleRate, blockSize);
    filter.setType (type);
    filter.setDrive (0.3f);
    const auto input = makeInput();
    std::array<float, blockSize> cutoffs {};

    for (int i = 0; i < blockSize; ++i)
        cutoffs[static_cast<size_t> (i)] = 300.0f + 4000.0f * std::exp (-static_cast<float> (i) / 80.0f);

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
    state.SetItemsProcessed (state.iterations() * blockSize);
}

} // namespace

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

// Note start: reset of one filter after a long note has filled its comb line.
static void Filter_ResetAfterLongNote (benchmark::State& state)
{
    Filter filter;
    filter.prepare (sampleRate, blockSize);
    filter.setType (FilterType::Comb);
    filter.setResonance (0.5f);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < 2 * static_cast<int> (sampleRate); ++i)
            filter.processSample (0.1f);
        state.ResumeTiming();
        filter.reset();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (Filter_ResetAfterLongNote)->Iterations (20);
