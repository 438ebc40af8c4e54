// The VST3 wrapper in process, called as a host that holds a lock of its own around its calls, whose component
// handler takes the same lock: the calls return, and what the host must learn reaches it after them.
#include "PresetRecallCheck.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

TEST (Vst3HostCalls, APresetRecalledUnderTheHostsLockReturnsAndTheHostLearnsOfTheValuesAfterIt)
{
    auto* factory = GetPluginFactory();
    ASSERT_NE (factory, nullptr);
    EXPECT_EQ (presetRecallProblem (*factory), juce::String());
    factory->release();
}
