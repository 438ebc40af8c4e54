#include "UI/PresetUiFixture.h"
#include "common/XServerInput.h"

#include <X11/keysym.h>

// The framework's real choosers, message boxes and questions, each a top-level window of its own beside the
// editor's, with no window manager on the display. Keys and the clicks on dialogs are made by the X server, so
// they go where the server sends them (the window that has its input focus), not straight into a component.
class DialogFocusTests : public PresetUiFixture
{
protected:
    void SetUp() override
    {
        PresetUiFixture::SetUp();
        showRealDialogs();
        showInTopLevelWindow();
    }

    unsigned long editorWindow() const { return (unsigned long) topLevelWindow->getPeer()->getNativeHandle(); }

    // The modal window that opens next, once it is on the screen and the server has given it the keys (or a
    // long wait has shown that it never gets them).
    static juce::Component* waitForDialog()
    {
        juce::Component* modal = nullptr;
        const auto onScreen = ui_test::waitUntil ([&modal] {
            modal = juce::Component::getCurrentlyModalComponent();
            return modal != nullptr && modal->isShowing() && modal->getPeer() != nullptr;
        });
        if (! onScreen)
            return nullptr;
        const auto window = (unsigned long) modal->getPeer()->getNativeHandle();
        ui_test::waitUntil ([window] { return isXWindowWithin (focusedXWindow(), window); });
        return modal;
    }

    // A key made by the server. Each half is made once the framework has read the one before (its record of
    // the keys held down shows it), so the press has reached the window with the X focus when this returns.
    static void key (unsigned long keySym)
    {
        const auto extendedKey = juce::KeyPress::downKey & ~0xff;
        const auto keyCode = keySym >= 0xff00 ? (static_cast<int> (keySym & 0xff) | extendedKey) : static_cast<int> (keySym);
        for (const bool down : { true, false })
        {
            ASSERT_TRUE (keyOnServer (keySym, down)) << "the X server has no test extension";
            ui_test::waitUntil ([keyCode, down] { return juce::KeyPress::isKeyCurrentlyDown (keyCode) == down; });
        }
    }

    static void typeOnServer (const char* text)
    {
        for (auto* c = text; *c != 0; ++c)
            key (static_cast<unsigned long> (*c));
    }

    // True when the X input focus is in a showing window of this process, other than the closed one's.
    static bool xFocusIsInAWindowOtherThan (const juce::Component* closed)
    {
        const auto focused = focusedXWindow();
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (auto* peer = juce::ComponentPeer::getPeer (i); &peer->getComponent() != closed
                && peer->getComponent().isShowing() && isXWindowWithin (focused, (unsigned long) peer->getNativeHandle()))
                return true;
        return false;
    }

    // A click made by the server, its release made once the framework has read the press.
    static void clickOnServer (juce::Component& target)
    {
        const auto centre = target.getScreenBounds().getCentre();
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        for (const bool down : { true, false })
        {
            ASSERT_TRUE (buttonOnServer (centre.x, centre.y, down)) << "the X server has no test extension";
            ui_test::waitUntil ([mouse, down] { return mouse.isDragging() == down; });
        }
    }

    // How a dialog is dismissed: a key, or a click on the button with this text.
    struct Close
    {
        unsigned long keySym = 0;
        const char* buttonText = nullptr;
    };

    // Waits for the next dialog, checks it has the keys, and closes it as said.
    void closeNextDialog (const Close& how)
    {
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr) << "no dialog opened";
        EXPECT_TRUE (isXWindowWithin (focusedXWindow(), (unsigned long) dialog->getPeer()->getNativeHandle()))
            << "the dialog " << dialog->getName() << " has the X input focus";
        const auto name = dialog->getName();
        ui_test::writePng (ui_test::snapshot (*dialog), juce::File::createLegalFileName ("dialog " + name + ".png"));
        juce::Component::SafePointer<juce::Component> closing (dialog);
        if (how.buttonText != nullptr)
        {
            auto* target = ui_test::findButton (*dialog, how.buttonText);
            EXPECT_NE (target, nullptr) << how.buttonText;
            if (target != nullptr)
                clickOnServer (*target);
        }
        else
        {
            key (how.keySym);
        }
        // Closed, and the server has handed the keys on to another of the app's windows (the next dialog's, or
        // the editor's).
        ui_test::waitUntil ([&closing] {
            return (closing == nullptr || ! closing->isCurrentlyModal (false)) && xFocusIsInAWindowOtherThan (closing);
        });
        EXPECT_FALSE (closing != nullptr && closing->isCurrentlyModal (false)) << name << " closed";
    }

    // With every dialog closed, the editor's window has the X input focus, the browser has the framework's,
    // and Down moves the selection at once.
    void expectBrowserHasTheKeys (const std::string& after)
    {
        ui_test::waitUntil ([this] {
            return juce::Component::getCurrentlyModalComponent() == nullptr
                && isXWindowWithin (focusedXWindow(), editorWindow()) && browser().hasKeyboardFocus (false);
        });
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << after;
        const auto focused = focusedXWindow();
        EXPECT_TRUE (isXWindowWithin (focused, editorWindow()))
            << after << ": the X input focus is on window " << focused << ", not the editor's " << editorWindow();
        EXPECT_TRUE (browser().hasKeyboardFocus (false)) << after;
        const auto count = static_cast<int> (browser().getPatches().size());
        const auto expected = (browser().getSelectedPatch() + 1) % count;
        key (XK_Down);
        ui_test::waitUntil ([this, expected] { return browser().getSelectedPatch() == expected; });
        EXPECT_EQ (browser().getSelectedPatch(), expected) << after << ": Down moved the selection";
    }

    void clickSaveDialogButton (const char* text, const juce::String& name)
    {
        auto* dialog = dynamic_cast<juce::AlertWindow*> (waitForDialog());
        ASSERT_NE (dialog, nullptr) << "no save dialog";
        dialog->getTextEditor ("name")->setText (name);
        auto* target = ui_test::findButton (*dialog, text);
        ASSERT_NE (target, nullptr) << text;
        clickOnServer (*target);
    }
};

TEST_F (DialogFocusTests, BrowserHasTheKeysAfterEachWayItsDialogsClose)
{
    addUserPresets (3);
    const auto desktopFolder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    desktopFolder.createDirectory();
    const auto exported = desktopFolder.getChildFile ("P00.rqpreset");
    exported.replaceWithText ("keep me");
    browser().refresh();

    auto& window = showOnDesktop();
    openBrowser();
    window.click ({ 190, 56 + 22 + 5 * 19 + 9 }); // the USER row
    ASSERT_EQ (browser().getCategories()[browser().getSelectedCategory()], "USER");
    const auto exportAndClose = [&] (std::initializer_list<Close> closes) {
        window.click (button ("Export User Presets"));
        for (const auto& how : closes)
            closeNextDialog (how);
    };

    exportAndClose ({ { XK_Escape } });
    expectBrowserHasTheKeys ("the chooser closed by Escape");
    exportAndClose ({ { 0, "Cancel" } });
    expectBrowserHasTheKeys ("the chooser closed by Cancel");

    // The exported folder holds a different P00: the question comes, then the message.
    exportAndClose ({ { 0, "Choose" }, { XK_Escape }, { XK_Return } });
    expectBrowserHasTheKeys ("question closed by Escape, message by Return");
    EXPECT_EQ (exported.loadFileAsString(), "keep me") << "Escape skips";

    exportAndClose ({ { XK_Return }, { XK_Return }, { 0, "OK" } });
    expectBrowserHasTheKeys ("chooser and question closed by Return, message by OK");
    EXPECT_EQ (exported.loadFileAsString(), "keep me") << "Return skips";

    exportAndClose ({ { 0, "Choose" }, { 0, "Replace All" }, { XK_Escape } });
    expectBrowserHasTheKeys ("question closed by Replace All, message by Escape");
    EXPECT_TRUE (exported.hasIdenticalContentTo (userPresetFile ("P00"))) << "Replace All replaces";
}

// A name typed over an existing user preset's, and Return twice in a hurry: the second Return meets the question
// and keeps the file.
TEST_F (DialogFocusTests, ReturnTwiceAfterTypingAnExistingNameReplacesNothing)
{
    setParam ("filter_cutoff", 800.0f);
    const auto mine = userPresetFile ("mine");
    writePreset (mine, "Mine"); // the file a save named "mine" writes, holding another preset
    const auto before = mine.loadFileAsString();
    processor.presetManager.loadPreset (0);
    browser().refresh();

    showOnDesktop().click (button ("SAVE"));
    auto* saveDialog = waitForDialog();
    ASSERT_NE (saveDialog, nullptr);
    typeOnServer ("mine");
    ASSERT_EQ (dynamic_cast<juce::AlertWindow&> (*saveDialog).getTextEditorContents ("name"), "mine");
    key (XK_Return);
    closeNextDialog ({ XK_Return });

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (mine.loadFileAsString(), before);
    EXPECT_TRUE (isXWindowWithin (focusedXWindow(), editorWindow())) << "the editor's window has the keys again";
}

TEST_F (DialogFocusTests, SaveDialogGivesTheKeysBackWhenItCloses)
{
    showOnDesktop().click (button ("SAVE"));
    ASSERT_NE (waitForDialog(), nullptr);
    typeOnServer ("fresh");
    key (XK_Return);
    ui_test::waitUntil ([this] {
        return juce::Component::getCurrentlyModalComponent() == nullptr && userPresetFile ("fresh").existsAsFile()
            && isXWindowWithin (focusedXWindow(), editorWindow());
    });

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (userPresetFile ("fresh").existsAsFile());
    EXPECT_TRUE (isXWindowWithin (focusedXWindow(), editorWindow())) << "the editor's window has the keys again";
}

// The same on a disk save: the chooser's Return picks the offered file, the next one meets the overwrite question.
TEST_F (DialogFocusTests, ReturnTwiceInTheDiskChooserReplacesNothing)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    documents.createDirectory();
    const auto target = documents.getChildFile ("mine.rqpreset");
    target.replaceWithText ("keep me");

    showOnDesktop().click (button ("SAVE"));
    clickSaveDialogButton ("Save to Disk", "mine");
    closeNextDialog ({ XK_Return });
    closeNextDialog ({ XK_Return });

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (target.loadFileAsString(), "keep me");
    EXPECT_TRUE (isXWindowWithin (focusedXWindow(), editorWindow())) << "the editor's window has the keys again";
}
