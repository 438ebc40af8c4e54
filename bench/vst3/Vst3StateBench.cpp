// IComponent::setState of host blocks whose tails hold trees far larger than any the wrapper writes, through the
// wrapper's own code in process. `block_MB` is the block's size; `peak_MB` is how far the process's resident
// memory rose above where it stood while the block was restored (the host's stream over it excluded).
#include "BlockStream.h"
#include "WrappedComponent.h"
#include "common/StateTails.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>

namespace
{
// A field of /proc/self/status, in kB.
double statusKilobytes (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (field + ":", 0) == 0)
            return std::stod (line.substr (field.size() + 1));
    return 0.0;
}

// Starts a new high-water mark of resident memory at what is resident now, which it returns in kB.
double resetPeakResident()
{
    malloc_trim (0);
    std::ofstream ("/proc/self/clear_refs") << "5";
    return statusKilobytes ("VmRSS");
}

void restoreLargeTail (benchmark::State& run, size_t row, bool sizeable)
{
    WrappedComponent component;
    const auto state = state_tails::withChangedValues (state_tails::processorStateIn (component.getState()));
    const auto tail = state_tails::largeCases (state)[row];
    BlockStream stream (tail.block.getData(), tail.block.getSize(), sizeable);
    run.SetLabel (tail.what);

    double peak = 0.0;
    for (auto _ : run)
    {
        const auto before = resetPeakResident();
        benchmark::DoNotOptimize (component.setState (stream));
        peak = std::max (peak, statusKilobytes ("VmHWM") - before);
    }
    run.counters["block_MB"] = static_cast<double> (tail.block.getSize()) / (1024.0 * 1024.0);
    run.counters["peak_MB"] = peak / 1024.0;
}

void BM_Vst3SetStateLargeTail (benchmark::State& run)
{
    restoreLargeTail (run, static_cast<size_t> (run.range (0)), run.range (1) != 0);
}
BENCHMARK (BM_Vst3SetStateLargeTail)
    ->ArgNames ({ "row", "sizeable" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 1, 0 } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
