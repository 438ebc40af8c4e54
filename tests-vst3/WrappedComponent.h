#pragma once

#include <juce_core/juce_core.h>

namespace Steinberg
{
class IBStream;
class IPluginFactory;
namespace Vst
{
class IComponent;
}
} // namespace Steinberg

// The plug-in's VST3 component, made in this process by the wrapper's own factory as a host makes it from the
// bundle. Its state goes in and out through IComponent::setState and getState on streams over memory.
class WrappedComponent
{
public:
    WrappedComponent();
    ~WrappedComponent();

    bool isValid() const noexcept { return component != nullptr; }
    // Through a stream that tells its size, or one that does not, answering reads whole or in pieces of at most
    // `pieceSize` bytes (see BlockStream). False when the component refuses the stream (it takes any block that is
    // not empty).
    bool setState (const void* data, size_t size, bool sizeableStream = true, size_t pieceSize = 0);
    bool setState (const juce::MemoryBlock& block, bool sizeableStream = true, size_t pieceSize = 0)
    {
        return setState (block.getData(), block.getSize(), sizeableStream, pieceSize);
    }
    bool setState (Steinberg::IBStream& stream);
    juce::MemoryBlock getState();

    Steinberg::IPluginFactory& getFactory() const noexcept { return *factory; }
    Steinberg::Vst::IComponent& getComponent() const noexcept { return *component; }

private:
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;

    JUCE_DECLARE_NON_COPYABLE (WrappedComponent)
};
