#include "Engine/WavetableBank.h"

#include <benchmark/benchmark.h>

// Creating an instance builds every generated table; hosts do this at scan time and at project load.
static void BM_LoadBuiltInTables (benchmark::State& state)
{
    for (auto _ : state)
    {
        WavetableBank bank;
        bank.loadBuiltInTables();
        benchmark::DoNotOptimize (bank.getTableData (8));
    }
}
BENCHMARK (BM_LoadBuiltInTables)->Unit (benchmark::kMillisecond)->MinTime (2.0);
