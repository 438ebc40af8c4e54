#include "Engine/UnisonVoice.h"
#include "Engine/WavetableBank.h"
#include "Engine/WavetableOscillator.h"

#include "common/BuiltInTables.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

// Oscillator cost at 48 kHz in blocks of 256 on the "Saw" table between two frames (the general case).
// "time_per_sample" is per output sample of the whole object ("2.5n" is 2.5 ns); "core_pct" is the share of one
// core it takes to keep up with real time.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr float position = 0.37f;

const WavetableBank& bank() { return built_in_tables::bank(); }

// Runs one block per iteration and reports both figures.
template <typename RenderBlock>
void runBlocks (benchmark::State& state, RenderBlock&& renderBlock)
{
    juce::ScopedNoDenormals noDenormals;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        renderBlock();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    state.counters["time_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_pct"] = 100.0 * spent.count() / (samples / sampleRate);
}

// Lane kernels by argument: 0 the SSE2 set every x86-64 runs, 1 the AVX2 set with gathers, 2 the AVX2 set with a
// load per pair (SSE2 where the processor lacks AVX2), 3 the set the engine chose.
const OscillatorLanes& lanesFor (int64_t choice)
{
    const auto* wide = choice == 1 ? OscillatorLanes::avx2Gathers() : choice == 2 ? OscillatorLanes::avx2Loads() : nullptr;
    if (wide != nullptr)
        return *wide;
    return choice == 3 ? OscillatorLanes::best() : OscillatorLanes::sse2();
}

std::unique_ptr<UnisonVoice> makeStack (int count, WTMode mode, float hz, const OscillatorLanes& lanes)
{
    auto voice = std::make_unique<UnisonVoice>();
    voice->useLanes (lanes);
    voice->prepare (sampleRate, blockSize);
    voice->setTableData (bank().getTableData (1), false); // a generated table, as the voice manager says
    voice->setPosition (mode == WTMode::Scan ? 0.2f : position);
    voice->setWTMode (mode);
    voice->setNumVoices (count);
    voice->setDetune (0.3f);
    voice->setWidth (1.0f);
    voice->setLevel (0.8f);
    voice->setFrequency (hz);
    voice->triggerNote();
    return voice;
}
} // namespace

static void BM_Oscillator (benchmark::State& state)
{
    WavetableOscillator osc;
    osc.prepare (sampleRate, blockSize);
    osc.setTableData (bank().getTableData (1));
    osc.setPosition (position);
    osc.setFrequency (440.0f);
    std::vector<float> left (blockSize), right (blockSize);

    runBlocks (state, [&] { osc.process (left.data(), right.data(), blockSize); });
}
BENCHMARK (BM_Oscillator);

// Arguments: oscillators in the stack, table mode (0 Single, 2 Scan), lane kernels (0 SSE2, 1 AVX2 gathers, 2 AVX2 loads).
static void BM_UnisonStack (benchmark::State& state)
{
    auto voice = makeStack (static_cast<int> (state.range (0)), static_cast<WTMode> (state.range (1)), 440.0f,
                            lanesFor (state.range (2)));
    state.SetLabel (lanesFor (state.range (2)).name);
    std::vector<float> left (blockSize), right (blockSize);

    runBlocks (state, [&] { voice->process (left.data(), right.data(), blockSize); });
}
BENCHMARK (BM_UnisonStack)->ArgsProduct ({ { 1, 2, 4, 8 }, { 0, 2 }, { 0, 1, 2 } });

// The engine's heaviest oscillator load: 16 voices, both oscillators at 8 unison, a chord across four octaves.
// Arguments: table mode (0 Single, 2 Scan), lane kernels (0 SSE2, 1 AVX2 gathers, 2 AVX2 loads, 3 the engine's choice).
static void BM_SixteenVoicesTwoStacksOfEight (benchmark::State& state)
{
    state.SetLabel (lanesFor (state.range (1)).name);
    std::vector<std::unique_ptr<UnisonVoice>> stacks;
    for (int v = 0; v < 16; ++v)
        for (int osc = 0; osc < 2; ++osc)
            stacks.push_back (makeStack (8, static_cast<WTMode> (state.range (0)),
                                         55.0f * std::exp2 (static_cast<float> (v * 3 + osc * 7) / 12.0f),
                                         lanesFor (state.range (1))));
    std::vector<float> left (blockSize), right (blockSize);

    runBlocks (state, [&] {
        for (auto& stack : stacks)
            stack->process (left.data(), right.data(), blockSize);
    });
}
BENCHMARK (BM_SixteenVoicesTwoStacksOfEight)->ArgsProduct ({ { 0, 2 }, { 0, 1, 2, 3 } });
