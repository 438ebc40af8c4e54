#pragma once

#include "Presets/PresetManager.h"
#include "common/ParameterTreeHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Every preset test runs with its own HOME, so the user preset folder lies inside a temporary folder and the
// real one is never touched, and with a parameter tree of the plug-in's layout. Managers are built from a
// search start without a factory folder above it (the embedded bank) unless a test gives one.
class PresetTestFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("presets");
        ASSERT_TRUE (root.createDirectory());
        remember ("HOME", savedHome);
        remember ("XDG_CONFIG_HOME", savedConfigHome);
        ::setenv ("HOME", root.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", root.getChildFile ("home/.config").getFullPathName().toRawUTF8(), 1);
        ASSERT_TRUE (PresetManager::getUserPresetFolder().isAChildOf (root));
        noFactoryFolder = root.getChildFile ("install/bin");
        ASSERT_TRUE (noFactoryFolder.createDirectory());
    }

    void TearDown() override
    {
        restore ("HOME", savedHome);
        restore ("XDG_CONFIG_HOME", savedConfigHome);
        root.deleteRecursively();
    }

    std::unique_ptr<PresetManager> makeManager() { return makeManager (noFactoryFolder); }

    std::unique_ptr<PresetManager> makeManager (const juce::File& factorySearchStart)
    {
        return std::make_unique<PresetManager> (host.apvts, factorySearchStart);
    }

    static juce::File userFolder() { return PresetManager::getUserPresetFolder(); }

    static juce::File writeFile (const juce::File& file, const juce::String& text)
    {
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    // A preset document holding the given attributes after the reserved ones.
    static juce::String presetText (const juce::String& attributes)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parameters _name=\"T\" _category=\"USER\" _sub=\"USER\" "
             + attributes + "/>";
    }

    std::vector<float> normalisedValues()
    {
        std::vector<float> values;
        for (auto* p : host.getParameters())
            values.push_back (p->getValue());
        return values;
    }

    void setReal (const juce::String& id, float value)
    {
        auto& p = host.parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    ParameterTreeHost host;
    juce::File root;
    juce::File noFactoryFolder;

private:
    struct Saved
    {
        bool present = false;
        std::string value;
    };

    static void remember (const char* name, Saved& saved)
    {
        const auto* value = std::getenv (name);
        saved = { value != nullptr, value != nullptr ? value : "" };
    }

    static void restore (const char* name, const Saved& saved)
    {
        if (saved.present)
            ::setenv (name, saved.value.c_str(), 1);
        else
            ::unsetenv (name);
    }

    Saved savedHome, savedConfigHome;
};
