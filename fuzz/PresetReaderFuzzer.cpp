// Feeds arbitrary bytes to the preset readers: the document parser, and a user preset file loaded through the
// manager into a parameter tree. A load that fails must leave every parameter as it was, and no value that
// reaches a parameter may be anything but a finite normalised value.
#include "FuzzEntryPoints.h"
#include "Presets/PresetFile.h"
#include "Presets/PresetManager.h"
#include "common/ParameterTreeHost.h"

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
        folder = juce::File::createTempFile ("preset-fuzz");
        folder.createDirectory();
        // The user preset folder follows HOME: keep it inside the fuzzer's own folder.
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);

        presetFile = PresetManager::getUserPresetFolder().getChildFile ("USER/Fuzz.rqpreset");
        presetFile.getParentDirectory().createDirectory();

        manager = std::make_unique<PresetManager> (host.apvts, folder);
        PresetEntry entry;
        entry.name = "Fuzz";
        entry.category = "USER";
        entry.file = presetFile;
        manager->presets = { entry };
    }

    ~Harness() { folder.deleteRecursively(); }

    void run (const uint8_t* data, size_t size)
    {
        if (const auto root = PresetFile::parse (data, size))
            for (const auto& value : PresetFile::readValues (*root, true))
                if (! std::isfinite (value.second))
                    std::abort();

        if (! presetFile.replaceWithData (data, size))
            std::abort();

        const auto before = values();

        if (! manager->loadPreset (0) && values() != before)
            std::abort();

        for (auto value : values())
            if (! (value >= 0.0f && value <= 1.0f))
                std::abort();
    }

private:
    std::vector<float> values() const
    {
        std::vector<float> result;
        for (const auto* p : host.getParameters())
            result.push_back (p->getValue());
        return result;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ParameterTreeHost host;
    juce::File folder, presetFile;
    std::unique_ptr<PresetManager> manager;
};
} // namespace

OSTREL_FUZZ_ENTRY_POINTS (Harness)
