// A preset recalled from a host's preset menu while the plug-in's editor is attached to the host's run loop, and
// again once the host removed the editor but kept its view, as some hosts keep it: on the host's thread, under the
// host's lock, through the VST3 interfaces themselves.
#include "BundleModule.h"
#include "HostEditorCheck.h"
#include "PresetRecallCheck.h"
#include "RunLoopFrame.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <X11/Xlib.h>

namespace
{
// The host's own window that the editor is embedded in.
class HostXWindow
{
public:
    HostXWindow() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1280, 760, 0, 0, 0);
        XMapWindow (display, window);
        XFlush (display);
    }

    ~HostXWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    void* getHandle() const noexcept { return display != nullptr ? reinterpret_cast<void*> (window) : nullptr; }

private:
    Display* display;
    Window window = 0;

    JUCE_DECLARE_NON_COPYABLE (HostXWindow)
};

juce::String recallInBothStates (Steinberg::IPlugView& view, RunLoopFrame& frame, PresetRecallCheck& recall)
{
    const auto idle = [&frame] { frame.idle(); };
    if (auto problem = recall.recallUnderLock(); problem.isNotEmpty())
        return "with the editor open: " + problem;
    if (auto problem = recall.hostLearnedOfTheValues (idle); problem.isNotEmpty())
        return "with the editor open: " + problem;

    view.removed();
    if (auto problem = recall.recallUnderLock(); problem.isNotEmpty())
        return "with the editor removed: " + problem;
    if (auto problem = recall.hostLearnedOfTheValues (idle); problem.isNotEmpty())
        return "with the editor removed: " + problem;
    return {};
}
} // namespace

juce::String HostEditorCheck::checkRecallAroundTheEditor()
{
    const BundleModule module (bundle);
    LockingComponentHandler handler;
    const auto instance = module.createInstance (&handler);
    if (instance == nullptr)
        return "the bundle's binary gives no component and controller";
    const HostXWindow window;
    if (window.getHandle() == nullptr)
        return "no X display";
    auto* view = instance->getController().createView (Steinberg::Vst::ViewType::kEditor);
    if (view == nullptr)
        return "the controller made no editor view";

    RunLoopFrame frame;
    view->setFrame (&frame);
    juce::String problem;
    if (view->attached (window.getHandle(), Steinberg::kPlatformTypeX11EmbedWindowID) != Steinberg::kResultTrue)
        problem = "the view was not attached";
    else if (! frame.hasEventHandlers())
        problem = "the editor registered nothing with the host's run loop";
    else
    {
        PresetRecallCheck recall (*instance, handler);
        problem = recallInBothStates (*view, frame, recall);
    }
    view->setFrame (nullptr);
    view->release();
    return problem;
}
