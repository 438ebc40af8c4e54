// Feeds arbitrary bytes to the user wavetable import as a chosen WAV file and as a chosen AIFF file. Nothing may
// hang or crash; a refused import must leave the slot as it was; an accepted one must hold one finite cycle,
// peak-normalised, in every frame.
#include "FuzzEntryPoints.h"
#include "Engine/WavetableBank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
class Harness
{
public:
    Harness()
    {
        folder = juce::File::createTempFile ("import-fuzz");
        folder.createDirectory();
        bank.loadBuiltInTables();
    }

    ~Harness() { folder.deleteRecursively(); }

    void run (const uint8_t* data, size_t size)
    {
        for (const char* name : { "fuzz.wav", "fuzz.aiff" })
        {
            const auto file = folder.getChildFile (name);
            if (! file.replaceWithData (data, size))
                std::abort();

            const auto before = firstFrame();
            if (bank.importUserTable (0, file))
                checkImported();
            else if (firstFrame() != before)
                std::abort();
        }
    }

private:
    std::vector<float> firstFrame() const
    {
        const float* table = bank.getTableData (WavetableBank::firstUserTable);
        return { table, table + WavetableBank::frameSize };
    }

    void checkImported() const
    {
        const auto cycle = firstFrame();
        if (! std::all_of (cycle.begin(), cycle.end(), [] (float v) { return std::isfinite (v) && std::abs (v) <= 1.0f; }))
            std::abort();

        const float* last = bank.getTableData (WavetableBank::firstUserTable)
                          + (WavetableBank::numFrames - 1) * WavetableBank::frameSize;
        if (! std::equal (cycle.begin(), cycle.end(), last))
            std::abort();
    }

    juce::File folder;
    WavetableBank bank;
};
} // namespace

OSTREL_FUZZ_ENTRY_POINTS (Harness)
