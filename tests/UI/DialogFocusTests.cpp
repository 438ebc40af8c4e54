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

    // The modal window that opens next, once it is on the screen.
    static juce::Component* waitForDialog()
    {
        for (int i = 0; i < 150; ++i)
        {
            ui_test::pumpMessages (20);
            auto* modal = juce::Component::getCurrentlyModalComponent();
            if (modal != nullptr && modal->isShowing() && modal->getPeer() != nullptr)
            {
                ui_test::pumpMessages (50);
                return modal;
            }
        }
        return nullptr;
    }

    static void key (unsigned long keySym)
    {
        ASSERT_TRUE (pressKeyOnServer (keySym)) << "the X server has no test extension";
        ui_test::pumpMessages (60);
    }

    static void typeOnServer (const char* text)
    {
        for (auto* c = text; *c != 0; ++c)
            key (static_cast<unsigned long> (*c));
    }

    static void clickOnServer (juce::Component& target)
    {
        const auto centre = target.getScreenBounds().getCentre();
        ASSERT_TRUE (::clickOnServer (centre.x, centre.y)) << "the X server has no test extension";
        ui_test::pumpMessages (60);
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
        ui_test::pumpMessages (100);
        EXPECT_FALSE (closing != nullptr && closing->isCurrentlyModal (false)) << name << " closed";
    }

    // With every dialog closed, the editor's window has the X input focus, the browser has the framework's,
    // and Down moves the selection at once.
    void expectBrowserHasTheKeys (const std::string& after)
    {
        ui_test::pumpMessages (50);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << after;
        const auto focused = focusedXWindow();
        EXPECT_TRUE (isXWindowWithin (focused, editorWindow()))
            << after << ": the X input focus is on window " << focused << ", not the editor's " << editorWindow();
        EXPECT_TRUE (browser().hasKeyboardFocus (false)) << after;
        const auto count = static_cast<int> (browser().getPatches().size());
        const auto expected = (browser().getSelectedPatch() + 1) % count;
        key (XK_Down);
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
    ui_test::pumpMessages (100);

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
