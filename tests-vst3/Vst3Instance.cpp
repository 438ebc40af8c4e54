/*
 * Builds a component and its controller from a plug-in factory in a host's order. It creates and
 * initialises the first audio-effect class, creates the controller whose class id the component
 * names, connects the two connection points, sets the handler, then hands the controller the
 * component's state. The destructor undoes these steps in reverse. State moves through BlockStream
 * buffers, and every reader is sizeable.
 */
#include "Vst3Instance.h"

#include "BlockStream.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstring>

namespace
{
template <typename Interface>
Interface* queryOf (Steinberg::FUnknown* object, const Steinberg::TUID iid)
{
    Interface* result = nullptr;
    // Any answer other than kResultOk yields null whatever the callee wrote, so callers test only
    // for null.
    if (object == nullptr || object->queryInterface (iid, reinterpret_cast<void**> (&result)) != Steinberg::kResultOk)
        return nullptr;
    return result;
}
} // namespace

Vst3Instance::Vst3Instance (Steinberg::IPluginFactory& factory, Steinberg::Vst::IComponentHandler* handler)
{
    // Stops at the first audio-effect class that yields a component. A factory with none leaves
    // component null and isValid false.
    for (Steinberg::int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
    {
        Steinberg::PClassInfo info {};
        if (factory.getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory.createInstance (info.cid, Steinberg::Vst::IComponent_iid, reinterpret_cast<void**> (&component));
    }
    // If initialisation fails, controller stays null, so isValid is false, yet the destructor
    // still terminates and releases the component.
    if (component == nullptr || component->initialize (nullptr) != Steinberg::kResultOk)
        return;

    Steinberg::TUID controllerId {};
    if (component->getControllerClassId (controllerId) != Steinberg::kResultOk
        || factory.createInstance (controllerId, Steinberg::Vst::IEditController_iid, reinterpret_cast<void**> (&controller))
               != Steinberg::kResultOk
        || controller == nullptr)
    {
        // Cleared in every failing case, so the destructor touches only a controller that was
        // made.
        controller = nullptr;
        return;
    }
    controller->initialize (nullptr);
    connect (true);
    controller->setComponentHandler (handler);

    // A host hands the controller the component's state once, before it shows anything.
    BlockStream stream;
    component->getState (&stream);
    const auto& state = stream.getBlock();
    // A fresh reader over the saved bytes, since the writer's cursor sits at its end and would
    // read nothing.
    BlockStream reader (state.getData(), state.getSize(), true);
    controller->setComponentState (&reader);
}

Vst3Instance::~Vst3Instance()
{
    if (controller != nullptr)
    {
        // The handler is removed first, so no callback reaches it during disconnect and terminate.
        controller->setComponentHandler (nullptr);
        connect (false);
        controller->terminate();
        controller->release();
    }
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
}

void Vst3Instance::connect (bool shouldConnect)
{
    // Each successful query adds a reference, which the loop below releases whether or not both
    // points exist.
    auto* componentPoint = queryOf<Steinberg::Vst::IConnectionPoint> (component, Steinberg::Vst::IConnectionPoint_iid);
    auto* controllerPoint = queryOf<Steinberg::Vst::IConnectionPoint> (controller, Steinberg::Vst::IConnectionPoint_iid);
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        if (shouldConnect)
        {
            // Both directions are joined, because each point sends only to the peer it was given.
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
        else
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
    }
    for (auto* point : { componentPoint, controllerPoint })
        if (point != nullptr)
            point->release();
}

juce::MemoryBlock Vst3Instance::getState()
{
    BlockStream stream;
    if (component->getState (&stream) != Steinberg::kResultOk)
        return {};
    // An empty block stands for a refused save.
    return stream.getBlock();
}

bool Vst3Instance::loadState (const juce::MemoryBlock& state)
{
    // Each call gets its own stream, so the controller reads from the start rather than from where
    // the component stopped.
    BlockStream forComponent (state.getData(), state.getSize(), true);
    if (component->setState (&forComponent) != Steinberg::kResultTrue)
        return false;
    // The controller's answer is no refusal: a controller may take the values and answer "not implemented".
    BlockStream forController (state.getData(), state.getSize(), true);
    controller->setComponentState (&forController);
    return true;
}
