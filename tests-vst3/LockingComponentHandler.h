#pragma once

#include <juce_core/juce_core.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// A host's component handler that takes, in every call, the lock the host also holds around its own calls into the
// plug-in (a state or preset load), as a host that keeps a plug-in's loading and processing apart does. The lock is
// not recursive: a call back made inside one of the host's calls waits on itself for ever.
// It lives on the stack: counting references never deletes it.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor")
class LockingComponentHandler final : public Steinberg::Vst::IComponentHandler
{
public:
    std::mutex& getHostLock() noexcept { return hostLock; }

    // The restarts that asked for these flags so far.
    int countRestarts (Steinberg::int32 flags);
    // Waits until more than `before` restarts asked for these flags; false once the deadline passed.
    bool waitForRestarts (Steinberg::int32 flags, int before, std::chrono::milliseconds deadline);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

private:
    void record (Steinberg::int32 restartFlags);
    int restartsWith (Steinberg::int32 flags) const; // recordLock held

    std::mutex hostLock;
    std::mutex recordLock;
    std::condition_variable recorded;
    std::vector<Steinberg::int32> calls; // each call's restart flags, 0 for an edit
    std::atomic<Steinberg::uint32> references { 1 };
};
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
