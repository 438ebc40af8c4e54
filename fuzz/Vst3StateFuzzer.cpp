// Feeds arbitrary bytes to the plug-in's VST3 component as the state a host read from a damaged project, so
// that the wrapper's reading of its tail runs before the plug-in's own restore. Nothing may crash, and whatever
// the component then holds must save and restore to itself.
#include "FuzzEntryPoints.h"
#include "WrappedComponent.h"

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
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        component = std::make_unique<WrappedComponent>();
        if (! component->isValid())
            std::abort();
    }

    ~Harness()
    {
        component.reset();
        home.deleteRecursively();
    }

    void run (const uint8_t* data, size_t size)
    {
        component->setState (data, size);

        const auto saved = component->getState();
        if (! component->setState (saved) || component->getState() != saved)
            std::abort();
    }

private:
    juce::File home { juce::File::createTempFile ("vst3-state-fuzz") };
    std::unique_ptr<WrappedComponent> component;
};
} // namespace

OSTREL_FUZZ_ENTRY_POINTS (Harness)
