#pragma once

// The editor bench with a clean user preset folder, a scratch folder for files the user picks, and the
// editor's dialogs caught, for the preset browser's and the preset dialogs' tests.
#include "UI/EditorFixture.h"

#include "Presets/PresetFile.h"
#include "OutsideInput/UserFile.h"
#include "UI/EditorLayout.h"
#include "UI/PresetBrowser.h"

#include <map>

class PresetUiFixture : public EditorFixture
{
protected:
    void SetUp() override
    {
        // Tests of one run share HOME, so each starts from an empty user folder.
        userFolder().deleteRecursively();
        scratch.createDirectory();
        EditorFixture::SetUp();
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        userFolder().deleteRecursively();
        scratch.deleteRecursively();
    }

    static juce::File userFolder() { return PresetManager::getUserPresetFolder(); }

    // The framework's real choosers, questions and messages from here on, each a window of its own.
    static void showRealDialogs()
    {
        EditorDialogs::chooserHook = nullptr;
        EditorDialogs::messageHook = nullptr;
        EditorDialogs::questionHook = nullptr;
    }

    static juce::File userPresetFile (const juce::String& name, const juce::String& category = "USER")
    {
        return UserFile::childOf (UserFile::childOf (userFolder(), category), PresetFile::fileNameFor (name));
    }

    // A preset file of the processor's current sound.
    bool writePreset (const juce::File& file, const juce::String& name, const juce::String& category = "USER")
    {
        file.getParentDirectory().createDirectory();
        return PresetFile::write (*PresetFile::create (processor, name, category), file);
    }

    void addUserPresets (int count, const juce::String& category = "USER")
    {
        for (int i = 0; i < count; ++i)
            writePreset (userPresetFile ("P" + juce::String (i).paddedLeft ('0', 2), category), "P", category);
    }

    PresetBrowser& browser()
    {
        auto* found = ui_test::findFirst<PresetBrowser> (*editor);
        EXPECT_NE (found, nullptr);
        return *found;
    }

    juce::TextButton& nameButton()
    {
        auto* found = ui_test::findFirst<juce::TextButton> (*editor, [] (juce::TextButton& b) {
            return b.getBounds() == EditorLayout::presetNameButton (EditorLayout::width);
        });
        EXPECT_NE (found, nullptr);
        static juce::TextButton missing;
        return found != nullptr ? *found : missing;
    }

    // A key press to the window's focused component. Tests running side by side share one X display and take
    // its focus from each other, so the window first gets the focus back, as when the user clicks into it.
    bool key (const juce::KeyPress& keyPress)
    {
        auto& window = showOnDesktop();
        if (! editor->hasKeyboardFocus (true))
            window.peer().handleFocusGain();
        return window.key (keyPress);
    }

    juce::String stripText() { return nameButton().getButtonText(); }

    // The editor on the desktop in the active window, as after the user's first click into it, for tests whose
    // keys go straight to the window (each test process has a display of its own). Without that, the server's
    // report of the window's activation can arrive while the first menu is open, and the framework then hands the
    // menu's window the X focus.
    ui_test::Desktop& showInActiveWindow()
    {
        auto& window = showOnDesktop();
        window.peer().grabFocus();
        // The server's report has arrived once the framework has handed the editor the keys.
        ui_test::waitUntil ([this] { return editor->hasKeyboardFocus (true); });
        ui_test::waitForTimers(); // also: the panels show and hide knobs and colour their selectors at their timers
        return window;
    }

    // The browser opened as the user opens it, by clicking the preset name.
    PresetBrowser& openBrowser()
    {
        auto& window = showOnDesktop();
        if (! browser().isVisible())
            window.click (nameButton());
        EXPECT_TRUE (browser().isVisible());
        return browser();
    }

    std::map<juce::String, float> allParameterValues() const
    {
        std::map<juce::String, float> values;
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values[withId->getParameterID()] = withId->convertFrom0to1 (withId->getValue());
        return values;
    }

    // Where the files the user picks live: inside this process's own temporary HOME, so tests running side
    // by side never share it.
    const juce::File scratch = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("picked");

    ui_test::DialogCatcher dialogs;
};
