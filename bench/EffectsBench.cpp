// Cost of each effect and of the whole serial chain at 48 kHz in blocks of 256 samples.
// The counter `core_pct` is the share of one core the effect needs to keep up with real time.
#include "Effects/Chorus.h"
#include "Effects/Delay.h"
#include "Effects/Distortion.h"
#include "Effects/Reverb.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// A few seconds of a detuned saw pair with some noise: enough variety that no path stays idle.
class Source
{
public:
    // Builds 512 blocks of 256 samples (131072 samples, about 2.73 s at 48 kHz) once per
    // benchmark. The fixed seed gives every run the same signal, so figures stay comparable
    // between runs.
    Source() : signal (2, numBlocks * blockSize)
    {
        std::mt19937 rng (42);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const double t = i / sampleRate;
            // Maps the fractional part of t·hz onto −1..1. For example, t = 0.005 s at 110 Hz
            // gives t·hz = 0.55, so the saw value is 2·0.55 − 1 = 0.1.
            const auto saw = [t] (double hz) { return static_cast<float> (2.0 * (t * hz - std::floor (t * hz)) - 1.0); };
            // A level of 0.4 plus at most ±0.05 of noise keeps each sample within ±0.45. The right
            // channel runs 0.7 Hz higher, so the channels drift apart.
            signal.setSample (0, i, 0.4f * saw (110.0) + noise (rng));
            signal.setSample (1, i, 0.4f * saw (110.7) + noise (rng));
        }
    }

    void fill (juce::AudioBuffer<float>& block)
    {
        // Walks the stored blocks in order and wraps round after the 512th. For example, next =
        // 513 gives start = (513 % 512) · 256 = 256.
        const int start = (next++ % numBlocks) * blockSize;
        block.copyFrom (0, 0, signal, 0, start, blockSize);
        block.copyFrom (1, 0, signal, 1, start, blockSize);
    }

private:
    static constexpr int numBlocks = 512;
    juce::AudioBuffer<float> signal;
    int next = 0;
};

template <typename BlockFunction>
void runEffects (benchmark::State& state, BlockFunction&& processBlock)
{
    // Flushes denormals for the whole run, so decaying feedback tails cost what they would in the
    // processor.
    juce::ScopedNoDenormals noDenormals;
    Source source;
    juce::AudioBuffer<float> block (2, blockSize);
    // The timed span includes the source copy, so core_pct slightly overstates the effect alone.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        source.fill (block);
        processBlock (block);
        // Marks the output as used and memory as touched, so the processing cannot be optimised
        // away.
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // For example, 1000 iterations give 256000 samples, which is 5.33 s of audio. If they took
    // 0.05 s, core_pct is about 0.94.
    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["core_pct"] = 100.0 * spent.count() / audioSeconds;
}

// The settings the plug-in starts with.
Distortion defaultDistortion (DistType type)
{
    Distortion d;
    d.prepare (sampleRate, blockSize);
    d.setType (type);
    d.setDrive (0.5f);
    d.setTone (8000.0f);
    d.setMix (1.0f);
    return d;
}

Chorus defaultChorus (ModFXType type)
{
    Chorus c;
    c.prepare (sampleRate, blockSize);
    c.setType (type);
    c.setRate (1.0f);
    c.setDepth (0.5f);
    c.setFeedback (0.425f);
    c.setMix (0.5f);
    return c;
}

Delay defaultDelay (DelayType type)
{
    Delay d;
    d.prepare (sampleRate, blockSize);
    d.setType (type);
    d.setTimeMs (375.0f);
    d.setFeedback (0.4f);
    d.setMix (0.3f);
    return d;
}

std::unique_ptr<RQReverb> defaultReverb()
{
    auto r = std::make_unique<RQReverb>();
    r->prepare (sampleRate, blockSize);
    r->setSize (0.5f);
    r->setDamping (0.5f);
    r->setPredelay (10.0f);
    r->setMix (0.3f);
    return r;
}

void BM_Distortion (benchmark::State& state)
{
    // DenseRange (0, 4) runs distortion types 0 to 4, one benchmark each.
    auto d = defaultDistortion (static_cast<DistType> (state.range (0)));
    runEffects (state, [&] (auto& block) { d.process (block); });
}
BENCHMARK (BM_Distortion)->DenseRange (0, 4)->ArgName ("type");

void BM_Chorus (benchmark::State& state)
{
    auto c = defaultChorus (static_cast<ModFXType> (state.range (0)));
    runEffects (state, [&] (auto& block) { c.process (block); });
}
// Only chorus types 0, 2 and 3 are run.
BENCHMARK (BM_Chorus)->Arg (0)->Arg (2)->Arg (3)->ArgName ("type");

void BM_Delay (benchmark::State& state)
{
    auto d = defaultDelay (static_cast<DelayType> (state.range (0)));
    runEffects (state, [&] (auto& block) { d.process (block); });
}
BENCHMARK (BM_Delay)->DenseRange (0, 2)->ArgName ("type");

void BM_Reverb (benchmark::State& state)
{
    auto r = defaultReverb();
    runEffects (state, [&] (auto& block) { r->process (block); });
}
BENCHMARK (BM_Reverb);

// The whole chain as the processor runs it, with the per-block setter calls it makes.
void BM_Chain (benchmark::State& state)
{
    auto distortion = defaultDistortion (DistType::SoftClip);
    auto chorus = defaultChorus (ModFXType::Chorus);
    auto delay = defaultDelay (DelayType::PingPong);
    auto reverb = defaultReverb();
    // The setters run on every block, so their cost is part of the chain's figure, not just the
    // processing.
    runEffects (state, [&] (auto& block) {
        distortion.setType (DistType::SoftClip);
        distortion.setDrive (0.5f);
        distortion.setTone (8000.0f);
        distortion.setMix (1.0f);
        chorus.setType (ModFXType::Chorus);
        chorus.setRate (1.0f);
        chorus.setDepth (0.5f);
        chorus.setFeedback (0.425f);
        chorus.setMix (0.5f);
        delay.setType (DelayType::PingPong);
        // Unlike BM_Delay, the chain's delay is set through setTempoSync here rather than
        // setTimeMs.
        delay.setTempoSync (true, 120.0, 375.0f);
        delay.setFeedback (0.4f);
        delay.setMix (0.3f);
        reverb->setSize (0.5f);
        reverb->setDamping (0.5f);
        reverb->setPredelay (10.0f);
        reverb->setMix (0.3f);

        // Each effect works in place on the same buffer, so each one feeds the next in this order.
        distortion.process (block);
        chorus.process (block);
        delay.process (block);
        reverb->process (block);
    });
}
BENCHMARK (BM_Chain);
} // namespace
