#pragma once

// One wavetable bank with its generated tables, built on first use and shared by every test and benchmark that
// only reads it: generating the tables is the expensive part of creating a bank.
#include "Engine/WavetableBank.h"

#include <memory>

namespace built_in_tables
{
inline const WavetableBank& bank()
{
    static const auto loaded = [] {
        auto b = std::make_unique<WavetableBank>();
        b->loadBuiltInTables();
        return b;
    }();
    return *loaded;
}
} // namespace built_in_tables
