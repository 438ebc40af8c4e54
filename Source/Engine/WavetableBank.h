#pragma once

#include "OutsideInput/ReadProblem.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// Every wavetable the oscillators can play: nine generated tables and four user slots filled from audio files.
// Storage is allocated once and never reallocated, so pointers from getTableData stay valid for the bank's life.
class WavetableBank
{
public:
    static constexpr int frameSize = 2048;
    static constexpr int numFrames = 256;
    static constexpr int tableSize = frameSize * numFrames;
    static constexpr int numGeneratedTables = 9;
    static constexpr int numUserSlots = 4;
    static constexpr int firstUserTable = numGeneratedTables;

    // One table: its name and its tableSize values inside the bank's storage.
    struct TableEntry
    {
        juce::String name;
        float* data = nullptr;
    };

    WavetableBank();
    ~WavetableBank();

    WavetableBank (const WavetableBank&) = delete;
    WavetableBank& operator= (const WavetableBank&) = delete;

    // Builds the nine generated tables and the four silent user slots. Only the first call does anything:
    // a second would reallocate storage that oscillators may already point into.
    void loadBuiltInTables();

    void addSineTable();
    void addSawTable();
    void addSquareTable();
    void addSpectralTable();
    void addFormantTable (int variant);
    void addBassTable (int variant);
    void addNoiseTable();

    const juce::String& getTableName (int index) const;
    const float* getTableData (int index) const;

    // Only the user slots change after loading: an import rewrites them while voices may play them.
    static bool isRewrittenWhilePlaying (int index) noexcept { return index >= firstUserTable; }

    // Message thread. Rewrites the slot's samples in place while the audio thread may be reading them.
    bool importUserTable (int userSlot, const juce::File& file);
    // The same, telling why in `problem` when it fails: what the read refused, notUsable for a file that is no
    // audio the readers take or holds no usable sound, tooShort for fewer samples than a cycle is made from.
    bool importUserTable (int userSlot, const juce::File& file, ReadProblem::Kind& problem);

    // User slots are rewritten by an import while voices read them, so every access to stored samples that can
    // overlap an import is a relaxed atomic access of that one float.
    static float loadSample (const float* sample) noexcept;
    static void storeSample (float* sample, float value) noexcept;

private:
    struct HarmonicCache;

    const HarmonicCache& harmonics();
    float* appendTable (const char* name);

    std::vector<TableEntry> tables;
    juce::String fallbackName { "---" };
    std::unique_ptr<HarmonicCache> harmonicCache;

    // All thirteen tables in one block, allocated by the first append and never again. One block rather than
    // thirteen lets the allocator hand the same pages to the next instance a host creates, instead of mapping
    // and zero-filling 26 MB afresh.
    std::vector<float> storage;
};

inline float WavetableBank::loadSample (const float* sample) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    float value;
    __atomic_load (sample, &value, __ATOMIC_RELAXED);
    return value;
#else
    // Aligned 32-bit volatile reads are single, untorn accesses on every target this compiler builds for.
    return *static_cast<const volatile float*> (sample);
#endif
}

inline void WavetableBank::storeSample (float* sample, float value) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    __atomic_store (sample, &value, __ATOMIC_RELAXED);
#else
    *static_cast<volatile float*> (sample) = value;
#endif
}
