// Feeds arbitrary bytes to the plug-in's state restore, as a host with a damaged project would. Nothing may
// crash; every parameter must stay finite and in range; the processor must still render finite audio; and
// whatever state results must save in a form the restore takes, and restore to itself.
#include "FuzzEntryPoints.h"
#include "PluginProcessor.h"
#include "Processor/PluginStateFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
class Harness
{
public:
    Harness()
    {
        // The preset manager scans the user preset folder, which follows HOME: keep it inside a private folder.
        home = juce::File::createTempFile ("state-fuzz");
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        processor = std::make_unique<OstrelWaveAudioProcessor>();
        processor->prepareToPlay (48000.0, 64);
        buffer.setSize (2, 64);
    }

    ~Harness()
    {
        processor.reset();
        home.deleteRecursively();
    }

    void run (const uint8_t* data, size_t size)
    {
        processor->setStateInformation (data, static_cast<int> (size));

        for (const auto* parameter : processor->getParameters())
            if (const float value = parameter->getValue(); ! (value >= 0.0f && value <= 1.0f))
                std::abort();

        renderFinite();

        juce::MemoryBlock saved, savedAgain;
        processor->getStateInformation (saved);
        // A save the reader refused would restore nothing and so compare equal below.
        if (plugin_state::parse (saved.getData(), static_cast<int> (saved.getSize())) == nullptr)
            std::abort();
        processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        processor->getStateInformation (savedAgain);
        if (saved != savedAgain)
            std::abort();
    }

private:
    void renderFinite()
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + static_cast<int> (notes++ % 40), (juce::uint8) 100), 0);
        processor->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    std::abort();
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::File home;
    std::unique_ptr<OstrelWaveAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    unsigned notes = 0;
};
} // namespace

OSTREL_FUZZ_ENTRY_POINTS (Harness)
