/*
 * Records every call the plug-in makes on the handler, each one taking the host lock and then a
 * separate record lock, so that a test can count restart requests and wait for them. An edit is
 * stored as 0 and a restart as its flags, and waiters are woken after each record.
 */
#include "LockingComponentHandler.h"

#include <algorithm>
#include <cstring>

Steinberg::tresult PLUGIN_API LockingComponentHandler::queryInterface (const Steinberg::TUID iid, void** obj)
{
    if (std::memcmp (iid, Steinberg::FUnknown_iid, sizeof (Steinberg::TUID)) == 0
        || std::memcmp (iid, Steinberg::Vst::IComponentHandler_iid, sizeof (Steinberg::TUID)) == 0)
    {
        *obj = static_cast<Steinberg::Vst::IComponentHandler*> (this);
        addRef();
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::tresult PLUGIN_API LockingComponentHandler::beginEdit (Steinberg::Vst::ParamID)
{
    const std::lock_guard<std::mutex> lock (hostLock);
    record (0);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API LockingComponentHandler::performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue)
{
    const std::lock_guard<std::mutex> lock (hostLock);
    record (0);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API LockingComponentHandler::endEdit (Steinberg::Vst::ParamID)
{
    const std::lock_guard<std::mutex> lock (hostLock);
    record (0);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API LockingComponentHandler::restartComponent (Steinberg::int32 flags)
{
    const std::lock_guard<std::mutex> lock (hostLock);
    record (flags);
    return Steinberg::kResultOk;
}

void LockingComponentHandler::record (Steinberg::int32 restartFlags)
{
    {
        // The record lock is separate from the host lock, so counting and waiting take only the
        // record lock. Notifying after the lock is released lets a woken waiter take it at once.
        const std::lock_guard<std::mutex> lock (recordLock);
        calls.push_back (restartFlags);
    }
    recorded.notify_all();
}

int LockingComponentHandler::restartsWith (Steinberg::int32 flags) const
{
    // An edit's 0 never counts, not even for flags 0. A restart counts when it holds every asked
    // bit, so kParamValuesChanged|kLatencyChanged matches a wait for kParamValuesChanged alone.
    return static_cast<int> (std::count_if (calls.begin(), calls.end(),
                                            [flags] (Steinberg::int32 call) { return call != 0 && (call & flags) == flags; }));
}

int LockingComponentHandler::countRestarts (Steinberg::int32 flags)
{
    const std::lock_guard<std::mutex> lock (recordLock);
    return restartsWith (flags);
}

bool LockingComponentHandler::waitForRestarts (Steinberg::int32 flags, int before, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> lock (recordLock);
    // The predicate is checked before the first wait and after each wake-up, so restarts recorded
    // before the call already satisfy it. The result is false when the deadline passes with no
    // more than `before`.
    return recorded.wait_for (lock, deadline, [&] { return restartsWith (flags) > before; });
}
