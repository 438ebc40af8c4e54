// Robustness as hosts stress it: every common rate with odd and empty blocks, and automation from another thread.
#include "HostChecks.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// Each driver is made for blocks of at most 1024 samples, the largest size checkRatesAndBlockSizes
// passes.
constexpr int maxBlock = 1024;

void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    // The buffer is both the input and the output of processBlock, so it is refilled with noise in
    // [-1, 1) before each call.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
}

// "" when every sample is finite and none is subnormal; updates the running peak.
juce::String inspect (const juce::AudioBuffer<float>& buffer, float& peak)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample (ch, i);
            if (! std::isfinite (x))
                return "non-finite sample";
            // The first bad sample ends the scan, so the peak then covers only the samples before
            // it.
            if (std::fpclassify (x) == FP_SUBNORMAL)
                return "subnormal sample";
            peak = std::max (peak, std::abs (x));
        }
    return {};
}

juce::MidiBuffer chord()
{
    juce::MidiBuffer midi;
    // Nine notes and the pitch wheel above centre, all at sample 0 of the first block.
    for (int note : { 36, 48, 55, 60, 64, 67, 71, 74, 79 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0);
    return midi;
}
} // namespace

juce::String HostChecks::checkRatesAndBlockSizes()
{
    juce::StringArray problems;
    juce::Random random (7);

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        juce::String error;
        auto driver = createDriver (rate, maxBlock, error);
        if (driver == nullptr)
            return "could not instantiate at " + juce::String (rate) + " Hz: " + error;

        for (int size : { 1, 32, 64, 511, 1024, 0 })
        {
            // About a fifth of a second of audio per case, within 64 to 4096 calls; the chord restarts each case.
            const int calls = size == 0 ? 64 : juce::jlimit (64, 4096, static_cast<int> (0.2 * rate / size));
            // Allocated with at least one sample, then shrunk to size without reallocating, so the
            // 0-sample case still has a buffer.
            juce::AudioBuffer<float> buffer (2, juce::jmax (size, 1));
            buffer.setSize (2, size, false, false, true);
            auto midi = chord();
            float peak = 0.0f;

            for (int call = 0; call < calls; ++call)
            {
                fillWithNoise (buffer, random);
                driver->processBlock (buffer, midi);
                // Only the first call gets the chord; later calls get no MIDI.
                midi.clear();
                if (const auto problem = inspect (buffer, peak); problem.isNotEmpty())
                {
                    problems.add (juce::String (rate) + " Hz, block " + juce::String (size) + ": " + problem);
                    break;
                }
            }
            // An empty block yields no samples, so only the other sizes must reach a peak above
            // 1e-4.
            if (size > 0 && peak < 1.0e-4f)
                problems.add (juce::String (rate) + " Hz, block " + juce::String (size) + ": silent");

            juce::MidiBuffer allOff;
            allOff.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            // A 1-sample block carrying all notes off ends the chord before the next size starts
            // its own.
            buffer.setSize (2, 1, false, false, true);
            driver->processBlock (buffer, allOff);
        }
    }
    return problems.joinIntoString ("; ");
}

juce::String HostChecks::checkParametersWhileProcessing()
{
    juce::String error;
    auto driver = createDriver (48000.0, 512, error);
    if (driver == nullptr)
        return "could not instantiate: " + error;

    const auto parameters = driver->getOwnParameters();
    std::atomic<bool> stop { false };
    std::atomic<int> changes { 0 };

    // The thread sets a random parameter to a random value as fast as it can, yielding once every
    // 64 changes, while this thread processes.
    std::thread automation ([&]
    {
        juce::Random random (99);
        while (! stop.load())
        {
            parameters[static_cast<size_t> (random.nextInt (static_cast<int> (parameters.size())))]
                ->setValueNotifyingHost (random.nextFloat());
            if ((changes.fetch_add (1) & 63) == 0)
                std::this_thread::yield();
        }
    });

    juce::String problem;
    juce::AudioBuffer<float> buffer (2, 512);
    float peak = 0.0f;
    // Processing goes on until the automation thread has made its changes, however slowly a loaded machine runs it.
    for (int block = 0; (block < 500 || changes.load() < 1000) && problem.isEmpty(); ++block)
    {
        juce::MidiBuffer midi;
        // A note starts every 25 blocks and stops 20 blocks later: block 25 starts 49, and block
        // 45 gives (45 - 20) % 24 = 1, stopping 49.
        if (block % 25 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, (juce::uint8) 100), 0);
        if (block % 25 == 20)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block - 20) % 24), 0);
        buffer.clear();
        driver->processBlock (buffer, midi);
        problem = inspect (buffer, peak);
    }

    // The thread holds stop, changes and parameters by reference, so it is joined before they go
    // out of scope; destroying a joinable std::thread ends the program.
    stop.store (true);
    automation.join();
    if (problem.isNotEmpty())
        return problem;
    if (changes.load() < 1000)
        return "only " + juce::String (changes.load()) + " parameter changes were made";
    return {};
}
