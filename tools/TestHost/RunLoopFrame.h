#pragma once

#include <juce_core/juce_core.h>
#include <pluginterfaces/gui/iplugview.h>

#include <vector>

// A host's plug-in window frame on Linux, with the host's run loop in it: the view's event handlers are registered
// here and called from the host's thread while it idles, as a desktop host's main loop does.
// It lives on the stack: counting references never deletes it.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor")
class RunLoopFrame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    // Runs the loop once: each handler whose descriptor is readable.
    void idle();
    bool hasEventHandlers() const noexcept { return ! handlers.empty(); }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView*, Steinberg::ViewRect*) override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    // The framework's views register no timers.
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler*, Steinberg::Linux::TimerInterval) override { return Steinberg::kNotImplemented; }
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler*) override { return Steinberg::kNotImplemented; }

private:
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, Steinberg::Linux::FileDescriptor>> handlers;
};
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
