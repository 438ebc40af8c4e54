/*
 * Makes the plug-in's component from the factory that GetPluginFactory returns, taking the first
 * class whose category is the audio-effect class and asking it for IComponent, then initializes it
 * with no host context. State goes in by wrapping the bytes in a BlockStream handed to setState,
 * and comes out by letting getState write into an empty BlockStream. The destructor terminates and
 * releases the component before releasing the factory, the reverse of the order they were made.
 */
#include "WrappedComponent.h"

#include "BlockStream.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cstring>

// The wrapper's entry point, linked in from its translation unit.
extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

WrappedComponent::WrappedComponent() : factory (GetPluginFactory())
{
    if (factory == nullptr)
        return;

    // The loop stops at the first class that yields a component; a refused createInstance leaves
    // component null, so the search goes on.
    for (Steinberg::int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        Steinberg::PClassInfo info {};
        if (factory->getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Steinberg::Vst::IComponent_iid, reinterpret_cast<void**> (&component));
    }

    if (component != nullptr)
        component->initialize (nullptr);
}

WrappedComponent::~WrappedComponent()
{
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
    if (factory != nullptr)
        factory->release();
}

bool WrappedComponent::setState (const void* data, size_t size, bool sizeableStream, size_t pieceSize)
{
    BlockStream stream (data, size, sizeableStream, pieceSize);
    return setState (stream);
}

bool WrappedComponent::setState (Steinberg::IBStream& stream)
{
    // Only kResultTrue counts as taken, so kResultFalse or an error code both read as a refusal;
    // callers check isValid first, since component is used here unchecked.
    return component->setState (&stream) == Steinberg::kResultTrue;
}

juce::MemoryBlock WrappedComponent::getState()
{
    BlockStream stream;
    if (component->getState (&stream) != Steinberg::kResultOk)
        return {};
    return stream.getBlock();
}
