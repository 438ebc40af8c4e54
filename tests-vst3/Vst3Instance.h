#pragma once

#include <juce_core/juce_core.h>

namespace Steinberg
{
class IPluginFactory;
namespace Vst
{
class IComponent;
class IComponentHandler;
class IEditController;
} // namespace Vst
} // namespace Steinberg

// A plug-in's VST3 component and edit controller made by its factory and joined as a host joins them: both
// initialised, connected to each other, and the controller given the host's component handler.
class Vst3Instance
{
public:
    Vst3Instance (Steinberg::IPluginFactory& factory, Steinberg::Vst::IComponentHandler* handler);
    ~Vst3Instance();

    bool isValid() const noexcept { return component != nullptr && controller != nullptr; }
    Steinberg::Vst::IComponent& getComponent() const noexcept { return *component; }
    Steinberg::Vst::IEditController& getController() const noexcept { return *controller; }

    // The component's state, and a state restored as a host recalls a preset: the component's setState, then the
    // controller's setComponentState on the same bytes. False when either refuses it.
    juce::MemoryBlock getState();
    bool loadState (const juce::MemoryBlock& state);

private:
    void connect (bool shouldConnect);

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Vst3Instance)
};
