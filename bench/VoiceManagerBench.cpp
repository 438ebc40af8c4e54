#include "Engine/ModMatrix.h"
#include "Engine/SynthParamSnapshot.h"
#include "Engine/VoiceManager.h"
#include "common/BuiltInTables.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// Cost of the engine alone at 48 kHz in blocks of 256. The counter `core_pct` is the share of one
// core that rendering in real time takes.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct EngineSetup
{
    int voices = 8;
    int unison = 1;
    bool subAndNoise = false;
    bool instantRelease = false;
    OscMixMode mixMode = OscMixMode::Blend;
};

struct Engine
{
    explicit Engine (const EngineSetup& setup)
    {
        manager.bank = &built_in_tables::bank();
        manager.setModMatrix (&matrix);
        manager.prepare (sampleRate, blockSize);
        manager.setMaxVoices (16);

        snapshot.osc1Table = 1;
        snapshot.osc2Table = 3;
        snapshot.osc1Position = 0.3f;
        snapshot.osc2Position = 0.6f;
        snapshot.osc1UnisonVoices = setup.unison;
        snapshot.osc2UnisonVoices = setup.unison;
        snapshot.osc1Detune = 0.3f;
        snapshot.osc2Detune = 0.3f;
        snapshot.oscMix = 0.5f;
        snapshot.oscMixMode = static_cast<int> (setup.mixMode);
        snapshot.fmRatio = 2.0f;
        snapshot.filterType = 1; // LP24
        snapshot.filterCutoff = 2000.0f;
        snapshot.filterResonance = 0.3f;
        if (setup.subAndNoise)
        {
            snapshot.subLevel = 0.5f;
            snapshot.noiseLevel = 0.2f;
        }
        if (setup.instantRelease)
            snapshot.env2Release = 0.0f;
        manager.updateFromParams (snapshot);

        for (int i = 0; i < setup.voices; ++i)
            manager.noteOn (40 + 3 * i, 0.8f);
        for (int i = 0; i < 20; ++i)
            renderBlock();
    }

    void renderBlock()
    {
        buffer.clear();
        manager.updateFromParams (snapshot);
        manager.process (buffer);
    }

    ModMatrix matrix;
    VoiceManager manager;
    SynthParamSnapshot snapshot;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

// Runs `renderBlocks` (which renders `blocksPerIteration` blocks) and reports the core share.
template <typename RenderFunction>
void measure (benchmark::State& state, int blocksPerIteration, RenderFunction&& renderBlocks)
{
    juce::ScopedNoDenormals noDenormals;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        renderBlocks();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double audioSeconds = static_cast<double> (state.iterations()) * blocksPerIteration * blockSize / sampleRate;
    state.counters["core_pct"] = 100.0 * spent.count() / audioSeconds;
}

void renderSteadyBlocks (benchmark::State& state, const EngineSetup& setup)
{
    Engine engine (setup);
    measure (state, 1, [&]
    {
        engine.renderBlock();
        benchmark::DoNotOptimize (engine.buffer.getReadPointer (0));
    });
}

void BM_WorstCase16Voices8Unison (benchmark::State& state)
{
    renderSteadyBlocks (state, { 16, 8, true });
}

// The same patch with oscillator 2 synced to oscillator 1, and with oscillator 2 modulating oscillator 1's phase.
void BM_WorstCase16Voices8UnisonSync (benchmark::State& state)
{
    renderSteadyBlocks (state, { 16, 8, true, false, OscMixMode::Sync });
}

void BM_WorstCase16Voices8UnisonFM (benchmark::State& state)
{
    renderSteadyBlocks (state, { 16, 8, true, false, OscMixMode::FM });
}

void BM_Typical8VoicesUnison1 (benchmark::State& state)
{
    renderSteadyBlocks (state, { 8, 1, false });
}

void BM_IdleNoVoiceSounding (benchmark::State& state)
{
    renderSteadyBlocks (state, { 0, 1, false });
}

// An eight-note chord struck, rendered for one block and let go (an instant release frees the
// voices in the next block): compare with two blocks of the typical case to see the note-on cost.
void BM_ChordStruckAndFreedEveryTwoBlocks (benchmark::State& state)
{
    Engine engine ({ 0, 1, false, true });
    int chord = 0;
    measure (state, 2, [&]
    {
        const int base = 40 + (chord++ % 12);
        for (int i = 0; i < 8; ++i)
            engine.manager.noteOn (base + 4 * i, 0.8f);
        engine.renderBlock();
        engine.manager.allNotesOff();
        engine.renderBlock();
        benchmark::DoNotOptimize (engine.buffer.getReadPointer (0));
    });
    state.counters["voices_left"] = engine.manager.getNumActiveVoices();
}
// Sixteen note-ons on free voices, the note-on path alone (filter clears included); the voices
// are freed again outside the timing.
void BM_NoteOnSixteenFreeVoices (benchmark::State& state)
{
    Engine engine ({ 0, 8, true, true });
    for (auto _ : state)
    {
        for (int i = 0; i < VoiceManager::numVoices; ++i)
            engine.manager.noteOn (36 + 3 * i, 0.8f);

        state.PauseTiming();
        engine.manager.allNotesOff();
        engine.renderBlock();
        state.ResumeTiming();
    }
    state.counters["per_note_on"] = benchmark::Counter (static_cast<double> (state.iterations() * VoiceManager::numVoices),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (BM_WorstCase16Voices8Unison);
BENCHMARK (BM_WorstCase16Voices8UnisonSync);
BENCHMARK (BM_WorstCase16Voices8UnisonFM);
BENCHMARK (BM_Typical8VoicesUnison1);
BENCHMARK (BM_IdleNoVoiceSounding);
BENCHMARK (BM_ChordStruckAndFreedEveryTwoBlocks);
BENCHMARK (BM_NoteOnSixteenFreeVoices);
