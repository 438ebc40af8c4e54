#pragma once

#include "Vst3Instance.h"

#include <memory>

// The plug-in's binary in a bundle, opened as a VST3 host opens it: its module entered, its factory taken.
class BundleModule
{
public:
    explicit BundleModule (const juce::File& bundle);
    ~BundleModule();

    // Null when the binary could not be opened or has no factory.
    Steinberg::IPluginFactory* getFactory() const noexcept { return factory; }
    // An instance joined to this component handler; null when the factory makes no component and controller.
    std::unique_ptr<Vst3Instance> createInstance (Steinberg::Vst::IComponentHandler* handler) const;

private:
    juce::DynamicLibrary library;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;

    JUCE_DECLARE_NON_COPYABLE (BundleModule)
};
