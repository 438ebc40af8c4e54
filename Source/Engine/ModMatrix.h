#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Matrix sources; values are the "modN_source" parameter values and the panel's list positions.
enum class ModSource : int
{
    Env1 = 0,
    Env2,
    Env3,
    LFO1,
    LFO2,
    Velocity,
    Note,
    Aftertouch,
    ModWheel,
    Breath,
    Macro1,
    Macro2,
    Macro3,
    Macro4,
    MidiCC
};

// Matrix destinations; values are the "modN_dest" parameter values and the panel's list positions.
enum class ModDest : int
{
    Osc1Pitch = 0,
    Osc2Pitch,
    Osc1WTPos,
    Osc2WTPos,
    Osc1Level,
    Osc2Level,
    Osc1Pan,
    Osc2Pan,
    Osc1Detune,
    Osc2Detune,
    FilterCutoff,
    FilterRes,
    FilterDrive,
    LFO1Rate,
    LFO2Rate,
    LFO1Depth,
    LFO2Depth,
    Env1Depth,
    Amp
};

// One voice's modulation record: the voice writes the sources, ModMatrix::process the sums.
struct ModValues
{
    static constexpr int numSources = 15;
    static constexpr int numDests = 19;

    std::array<float, numSources> sources {};
    std::array<float, numDests> dests {};
};

// Twelve routing slots shared by all voices; computes weighted sums and nothing else.
class ModMatrix
{
public:
    static constexpr int numSlots = 12;

    struct Slot
    {
        int32_t source = 0;
        int32_t dest = 0;
        float depth = 0.0f;
        bool enabled = false;
    };

    ModMatrix() = default;

    // Indices outside 0..11 are ignored.
    void setSlot (int index, ModSource source, ModDest dest, float depth, bool enabled) noexcept;

    void process (ModValues& values) const noexcept;

    std::array<Slot, numSlots> slots {};
};
