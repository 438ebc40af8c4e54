#pragma once

#include "LockingComponentHandler.h"
#include "Vst3Instance.h"

#include <functional>

// A preset recalled as a host that holds a lock of its own around the load does: on the host's thread, the
// component's setState and the controller's setComponentState, then a parameter set and an activation, all under
// the lock that the host's component handler takes in every call. The preset is the instance's own state with a few
// values changed, as another instance saved it.
class PresetRecallCheck
{
public:
    PresetRecallCheck (Vst3Instance& instanceToLoad, LockingComponentHandler& hostHandler);

    // Empty when the calls returned and the preset was taken. A load that does not return within its deadline waits
    // on itself for ever: the process reports it and ends.
    juce::String recallUnderLock();
    // Empty once the host was told that the values changed after the last recall and the controller holds the
    // preset's values; `idle` runs the host's loop meanwhile.
    juce::String hostLearnedOfTheValues (const std::function<void()>& idle);

private:
    Vst3Instance& instance;
    LockingComponentHandler& handler;
    juce::MemoryBlock preset;
    int restartsBefore = 0;
};

// Both steps, on a host that has no loop of its own to run.
juce::String presetRecallProblem (Steinberg::IPluginFactory& factory);
