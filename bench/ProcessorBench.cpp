#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

// The whole block road through the processor at 48 kHz in blocks of 256: MIDI, snapshot, engine, all four effects
// and the master gain. `core_pct` is the share of one core that rendering in real time takes.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr std::initializer_list<int> chord8 { 48, 52, 55, 59, 60, 64, 67, 71 };

class RunningProcessor
{
public:
    RunningProcessor()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void set (const juce::String& id, float realValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    bool loadFactoryPreset (const juce::String& name)
    {
        auto& presets = processor.presetManager.presets;
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].isFactory && presets[i].name == name)
                return processor.presetManager.loadPreset (static_cast<int> (i));
        return false;
    }

    void play (std::initializer_list<int> notes)
    {
        for (int note : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        for (int i = 0; i < 40; ++i) // past every attack
            renderBlock();
    }

    // Releases every note and renders until the last voice has finished (or a minute of audio has passed).
    void releaseAll()
    {
        for (int note = 0; note < 128; ++note)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        for (int i = 0; i < 60 * static_cast<int> (sampleRate) / blockSize; ++i)
        {
            renderBlock();
            if (processor.getVoiceManager().getNumActiveVoices() == 0)
                return;
        }
    }

    void renderBlock()
    {
        processor.processBlock (buffer, midi);
        midi.clear();
    }

    juce::ScopedJuceInitialiser_GUI framework; // the parameter tree's timer expects it, as in a host
    OstrelWaveAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

template <typename RenderFunction>
void measure (benchmark::State& state, RenderFunction&& renderBlock)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        renderBlock();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["core_pct"] = 100.0 * spent.count() / audioSeconds;
}

// The engine's worst case (16 voices, both oscillators at 8 unison, LP24, sub and noise) with every effect wet.
void BM_ProcessorWorstCaseAllEffects (benchmark::State& state)
{
    RunningProcessor running;
    running.set ("voice_poly", 16.0f);
    running.set ("osc1_unison", 5.0f); // choice index 5: 8 voices
    running.set ("osc2_unison", 5.0f);
    running.set ("osc1_detune", 0.3f);
    running.set ("osc2_detune", 0.3f);
    running.set ("filter_type", 1.0f); // LP24
    running.set ("filter_cutoff", 2000.0f);
    running.set ("sub_level", 0.5f);
    running.set ("noise_level", 0.2f);
    running.set ("fx1_param1", 0.5f);
    running.set ("fx2_param3", 0.5f);
    running.set ("fx3_param3", 0.4f);
    running.set ("fx4_param4", 0.4f);
    running.play ({ 36, 40, 43, 47, 48, 52, 55, 59, 60, 64, 67, 71, 72, 76, 79, 83 });

    measure (state, [&]
    {
        running.renderBlock();
        benchmark::DoNotOptimize (running.buffer.getReadPointer (0));
    });
    state.counters["voices"] = running.processor.getVoiceManager().getNumActiveVoices();
}

// No voice sounding: the processor's own steps and the four effects (all wet), nothing of the engine's rendering.
void BM_ProcessorIdleAllEffects (benchmark::State& state)
{
    RunningProcessor running;
    running.set ("fx1_param1", 0.5f);
    running.set ("fx2_param3", 0.5f);
    running.set ("fx3_param3", 0.4f);
    running.set ("fx4_param4", 0.4f);
    running.play ({});

    measure (state, [&]
    {
        running.renderBlock();
        benchmark::DoNotOptimize (running.buffer.getReadPointer (0));
    });
}

// An eight-note chord on a factory preset, as a player would hold it: each iteration plays it afresh and
// measures its first two and a half seconds after the attacks, envelopes and sweeps still moving.
void BM_ProcessorFactoryChord8 (benchmark::State& state, const char* presetName)
{
    RunningProcessor running;
    if (! running.loadFactoryPreset (presetName))
    {
        state.SkipWithError ("factory preset not found");
        return;
    }
    constexpr int heldBlocks = 470;
    double spent = 0.0;
    int voices = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        running.releaseAll();
        running.play (chord8);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < heldBlocks; ++i)
            running.renderBlock();
        spent += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        voices = running.processor.getVoiceManager().getNumActiveVoices();
    }
    const double audioSeconds = static_cast<double> (state.iterations()) * heldBlocks * blockSize / sampleRate;
    state.counters["core_pct"] = 100.0 * spent / audioSeconds;
    state.counters["voices"] = voices;
}

// Share of one core for rendering in real time, the least of a few short runs: the machine may be busy.
double leastCorePercent (RunningProcessor& running)
{
    constexpr int runs = 5;
    constexpr int blocksPerRun = 94; // half a second
    double least = 1.0e9;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < blocksPerRun; ++i)
            running.renderBlock();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        least = std::min (least, 100.0 * spent.count() / (blocksPerRun * blockSize / sampleRate));
    }
    return least;
}

// Every factory preset's eight-note chord in turn. Prints the dearest presets; the counters are the bank's
// median and worst share of one core, and the label names the dearest preset.
void BM_ProcessorFactoryBankChord8 (benchmark::State& state)
{
    RunningProcessor running;
    std::vector<std::pair<double, juce::String>> costs;
    for (auto _ : state)
    {
        costs.clear();
        const auto& presets = running.processor.presetManager.presets;
        for (size_t i = 0; i < presets.size(); ++i)
        {
            if (! presets[i].isFactory)
                continue;
            running.releaseAll();
            running.processor.presetManager.loadPreset (static_cast<int> (i));
            running.play (chord8);
            costs.emplace_back (leastCorePercent (running), presets[i].name);
        }
    }
    if (costs.empty())
    {
        state.SkipWithError ("no factory presets");
        return;
    }

    std::sort (costs.begin(), costs.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
    std::printf ("Factory presets, eight-note chord, %% of one core (dearest first):\n");
    for (size_t i = 0; i < std::min<size_t> (costs.size(), 12); ++i)
        std::printf ("  %5.2f  %s\n", costs[i].first, costs[i].second.toRawUTF8());

    const size_t n = costs.size();
    const double median = n % 2 == 1 ? costs[n / 2].first : 0.5 * (costs[n / 2 - 1].first + costs[n / 2].first);
    std::printf ("  median %.2f over %zu presets\n", median, n);
    state.counters["median_pct"] = median;
    state.counters["worst_pct"] = costs.front().first;
    state.counters["presets"] = static_cast<double> (n);
    state.SetLabel (costs.front().second.toStdString());
}

// What a host waits for when it creates an instance: the parameter tree, the preset list and the wavetable bank.
void BM_ProcessorInstantiation (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    for (auto _ : state)
    {
        auto processor = std::make_unique<OstrelWaveAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (BM_ProcessorWorstCaseAllEffects);
BENCHMARK (BM_ProcessorIdleAllEffects);
BENCHMARK_CAPTURE (BM_ProcessorFactoryChord8, ostrel_drift, "Ostrel Drift");
BENCHMARK_CAPTURE (BM_ProcessorFactoryChord8, supersaw_drift, "Supersaw Drift");
BENCHMARK_CAPTURE (BM_ProcessorFactoryChord8, electric_piano, "Electric Piano");
BENCHMARK_CAPTURE (BM_ProcessorFactoryChord8, jungle_pad, "Jungle Pad");
BENCHMARK_CAPTURE (BM_ProcessorFactoryChord8, membrane, "Membrane");
BENCHMARK_CAPTURE (BM_ProcessorFactoryChord8, blade_runner, "Blade Runner");
BENCHMARK (BM_ProcessorFactoryBankChord8)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (BM_ProcessorInstantiation)->Unit (benchmark::kMillisecond)->Iterations (10);
