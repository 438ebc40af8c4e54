/*
 * Loads a changed copy of an instance's own state while holding the host lock that the component
 * handler also takes. A watchdog thread ends the process if the load never returns. Afterwards it
 * polls the handler until a values-changed restart arrives and checks the controller's master
 * volume. recallUnderLock must run before hostLearnedOfTheValues, because it fixes the restart
 * count that the second call waits to exceed.
 */
#include "PresetRecallCheck.h"

#include "common/StateTails.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
constexpr auto deadline = std::chrono::seconds (10);
constexpr auto valuesChanged = Steinberg::Vst::kParamValuesChanged;

// Maps a parameter's string id to a host ParamID: its JUCE hash with bit 31 cleared.
Steinberg::Vst::ParamID hostIdOf (const char* id) { return static_cast<Steinberg::Vst::ParamID> (juce::String (id).hashCode() & 0x7fffffff); }

// Ends the process when it is not disarmed within the deadline: what a hung call holds lives on the caller's stack.
class Watchdog
{
public:
    explicit Watchdog (const char* what) : watcher ([this, what]
    {
        std::unique_lock<std::mutex> lock (mutex);
        // The predicate makes a disarm that happens before the wait starts still count. std::_Exit
        // skips destructors and exit handlers, so nothing waits on the stuck thread.
        if (! disarmedInTime.wait_for (lock, deadline, [this] { return disarmed; }))
        {
            std::cout << "FAIL " << what << ": no return within 10 s, the plug-in called the host back inside it" << std::endl;
            std::_Exit (1);
        }
    }) {}

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // Set under the mutex so the watcher cannot miss it between its check and its sleep.
            // The join then waits for the watcher to see it and return.
            disarmed = true;
        }
        disarmedInTime.notify_all();
        watcher.join();
    }

private:
    std::mutex mutex;
    std::condition_variable disarmedInTime;
    bool disarmed = false;
    std::thread watcher;
};
} // namespace

PresetRecallCheck::PresetRecallCheck (Vst3Instance& instanceToLoad, LockingComponentHandler& hostHandler)
    : instance (instanceToLoad), handler (hostHandler),
      preset (state_tails::withWrapperTail (state_tails::withChangedValues (state_tails::processorStateIn (instance.getState())), false))
{
}

juce::String PresetRecallCheck::recallUnderLock()
{
    // Counted before the load, so that only restarts made after this point count later.
    restartsBefore = handler.countRestarts (valuesChanged);
    // Declared before the lock guard, so the lock is released first and the watchdog covers the
    // whole locked span.
    const Watchdog watchdog ("a preset loaded under the host's lock");
    const std::lock_guard<std::mutex> lock (handler.getHostLock());
    if (! instance.loadState (preset))
        return "the component refused the preset";
    // Setting filter_type to 0 and toggling activation are further host calls under the same lock.
    // A callback from any of them into the handler would block here.
    instance.getController().setParamNormalized (hostIdOf ("filter_type"), 0.0);
    instance.getComponent().setActive (true);
    instance.getComponent().setActive (false);
    return {};
}

juce::String PresetRecallCheck::hostLearnedOfTheValues (const std::function<void()>& idle)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // Waits in 10 ms slices so that `idle` can run the host's loop between them, until the overall
    // 10 s deadline passes.
    while (! handler.waitForRestarts (valuesChanged, restartsBefore, std::chrono::milliseconds (10)))
    {
        if (std::chrono::steady_clock::now() > end)
            return "the host was never told that the values changed after the load";
        idle();
    }
    const auto volume = instance.getController().getParamNormalized (hostIdOf ("master_volume"));
    // The preset's master volume is 0.25. The 1e-6 tolerance allows for rounding of the normalised
    // value.
    if (std::abs (volume - 0.25) > 1.0e-6)
        return "the controller holds master volume " + juce::String (volume) + " after the load, not the preset's 0.25";
    return {};
}

juce::String presetRecallProblem (Steinberg::IPluginFactory& factory)
{
    LockingComponentHandler handler;
    Vst3Instance instance (factory, &handler);
    if (! instance.isValid())
        return "no component and controller";
    PresetRecallCheck recall (instance, handler);
    if (auto problem = recall.recallUnderLock(); problem.isNotEmpty())
        return problem;
    // With nothing run between waits, a restart is seen here only if it is made on another thread.
    return recall.hostLearnedOfTheValues ([] {});
}
