/*
 * Opens the Linux binary inside a VST3 bundle by hand. It calls the binary's ModuleEntry and takes
 * its factory from GetPluginFactory, and the destructor undoes these steps in reverse order.
 * createInstance builds a Vst3Instance from that factory and joins it to the given component
 * handler.
 */
#include "BundleModule.h"

#include <pluginterfaces/base/ipluginbase.h>

namespace
{
using ModuleEntry = bool (*) (void*);
using ModuleExit = bool (*)();
using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*)();

juce::File binaryIn (const juce::File& bundle)
{
    // "Ostrel Wave.vst3" resolves to "Ostrel Wave.vst3/Contents/x86_64-linux/Ostrel Wave.so".
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}
} // namespace

BundleModule::BundleModule (const juce::File& bundle)
{
    // If the library fails to open, `factory` stays null and `entered` stays false, so the
    // destructor does nothing.
    if (! library.open (binaryIn (bundle).getFullPathName()))
        return;
    // `entered` keeps ModuleEntry's result, so ModuleExit is called only for a module that
    // entered.
    if (auto entry = reinterpret_cast<ModuleEntry> (library.getFunction ("ModuleEntry")))
        entered = entry (library.getNativeHandle());
    if (auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory")))
        factory = getFactory();
}

BundleModule::~BundleModule()
{
    // The factory is released before ModuleExit, while the module is still entered.
    if (factory != nullptr)
        factory->release();
    if (entered)
        if (auto exit = reinterpret_cast<ModuleExit> (library.getFunction ("ModuleExit")))
            exit();
}

std::unique_ptr<Vst3Instance> BundleModule::createInstance (Steinberg::Vst::IComponentHandler* handler) const
{
    if (factory == nullptr)
        return nullptr;
    auto instance = std::make_unique<Vst3Instance> (*factory, handler);
    // An instance that reports itself invalid is discarded, so callers only ever get a usable
    // instance or null.
    return instance->isValid() ? std::move (instance) : nullptr;
}
