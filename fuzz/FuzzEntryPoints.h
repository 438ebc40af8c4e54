#pragma once

#include <cstddef>
#include <cstdint>

// libFuzzer's two entry points around a harness class with a `run (data, size)`. The harness is built in
// LLVMFuzzerInitialize, before the first input, so its set-up does not count against the per-input time limit,
// and as a local static, so it goes before the framework's own statics at exit.
#define OSTREL_FUZZ_ENTRY_POINTS(HarnessClass)                                   \
    namespace                                                                      \
    {                                                                              \
    HarnessClass* fuzzHarness = nullptr;                                           \
    }                                                                              \
    extern "C" int LLVMFuzzerInitialize (int*, char***)                            \
    {                                                                              \
        static HarnessClass instance;                                              \
        fuzzHarness = &instance;                                                   \
        return 0;                                                                  \
    }                                                                              \
    extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)       \
    {                                                                              \
        fuzzHarness->run (data, size);                                             \
        return 0;                                                                  \
    }
