#include "Engine/UnisonVoice.h"
#include "Engine/WavetableBank.h"
#include "Engine/WavetableOscillator.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// Oscillator cost at 48 kHz in blocks of 256 on the "Saw" table between two frames (the general case).
// "ns/sample" is per output sample of the whole object; "cpu/audio" is the share of one core it takes.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr float position = 0.37f;

const WavetableBank& bank()
{
    static const auto b = [] {
        auto made = std::make_unique<WavetableBank>();
        made->loadBuiltInTables();
        return made;
    }();
    return *b;
}

void reportPerSample (benchmark::State& state, int samplesPerIteration)
{
    state.counters["ns/sample"] = benchmark::Counter (samplesPerIteration * 1.0e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["cpu/audio"] = benchmark::Counter (samplesPerIteration / sampleRate,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::unique_ptr<UnisonVoice> makeStack (int count, WTMode mode, float hz)
{
    auto voice = std::make_unique<UnisonVoice>();
    voice->prepare (sampleRate, blockSize);
    voice->setTableData (bank().getTableData (1));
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
    juce::ScopedNoDenormals noDenormals;
    WavetableOscillator osc;
    osc.prepare (sampleRate, blockSize);
    osc.setTableData (bank().getTableData (1));
    osc.setPosition (position);
    osc.setFrequency (440.0f);
    std::vector<float> left (blockSize), right (blockSize);

    for (auto _ : state)
    {
        osc.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
    }
    reportPerSample (state, blockSize);
}
BENCHMARK (BM_Oscillator);

// Arguments: oscillators in the stack, table mode (0 Single, 2 Scan).
static void BM_UnisonStack (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    auto voice = makeStack (static_cast<int> (state.range (0)), static_cast<WTMode> (state.range (1)), 440.0f);
    std::vector<float> left (blockSize), right (blockSize);

    for (auto _ : state)
    {
        voice->process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
    }
    reportPerSample (state, blockSize);
}
BENCHMARK (BM_UnisonStack)->ArgsProduct ({ { 1, 2, 4, 8 }, { 0 } })->Args ({ 8, 2 })->Args ({ 1, 2 });

// The engine's heaviest oscillator load: 16 voices, both oscillators at 8 unison, a chord across four octaves.
static void BM_SixteenVoicesTwoStacksOfEight (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    std::vector<std::unique_ptr<UnisonVoice>> stacks;
    for (int v = 0; v < 16; ++v)
        for (int osc = 0; osc < 2; ++osc)
            stacks.push_back (makeStack (8, WTMode::Single, 55.0f * std::exp2 (static_cast<float> (v * 3 + osc * 7) / 12.0f)));
    std::vector<float> left (blockSize), right (blockSize);

    for (auto _ : state)
    {
        for (auto& stack : stacks)
        {
            stack->process (left.data(), right.data(), blockSize);
            benchmark::DoNotOptimize (left.data());
        }
    }
    reportPerSample (state, blockSize);
}
BENCHMARK (BM_SixteenVoicesTwoStacksOfEight);
