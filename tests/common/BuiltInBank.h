#pragma once

// One wavetable bank with the built-in tables for the whole test or benchmark binary: building the
// tables takes a noticeable fraction of a second, so every user shares this one.
#include "Engine/WavetableBank.h"

#include <memory>

inline const WavetableBank& builtInBank()
{
    static const auto bank = []
    {
        auto made = std::make_unique<WavetableBank>();
        made->loadBuiltInTables();
        return made;
    }();
    return *bank;
}
