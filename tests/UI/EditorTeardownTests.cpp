// A host deletes the editor while it is on the screen, whatever has the keys and whatever dialog is open: nothing
// may then read a component that has gone (these tests also run in the sanitizer build, which catches any such
// read), the keys must be left on nothing or on a live component, and the dialogs the editor owned must go with
// it. Real dialogs here: the framework's alert windows and file browser, each a window of its own.
#include "PanelProbe.h"
#include "PresetUiFixture.h"

#include "UI/EditorKeyboardFocus.h"
#include "UI/OscSection.h"
#include "common/XServerInput.h"

#include <ostream>
#include <set>
#include <tuple>

namespace
{
enum class KeysOn
{
    holderAfterABackgroundClick,
    holderAfterAKnobClick,
    aMenuJustUsed,
    aMenuThatIsOpen,
    aControlReachedByTab,
    theBrowser,
    theBrowserAfterTabs,
    theSaveDialogsNameField,
    theSaveDialogsReplaceQuestion,
    theImportChooser,
    theDiskChooser,
    theBrowsersExportChooser,
    theBrowsersExportQuestion,
    theBrowsersExportMessage,
    theLoadWavChooser
};

const char* const caseNames[] = { "HolderAfterABackgroundClick", "HolderAfterAKnobClick", "AMenuJustUsed",
                                  "AMenuThatIsOpen", "AControlReachedByTab", "TheBrowser", "TheBrowserAfterTabs",
                                  "TheSaveDialogsNameField", "TheSaveDialogsReplaceQuestion", "TheImportChooser",
                                  "TheDiskChooser", "TheBrowsersExportChooser", "TheBrowsersExportQuestion",
                                  "TheBrowsersExportMessage", "TheLoadWavChooser" };

enum class Shown
{
    inADocumentWindow, // as the standalone app and a host's plug-in window hold it
    asAWindowOfItsOwn
};

void PrintTo (KeysOn keys, std::ostream* out) { *out << caseNames[static_cast<int> (keys)]; }
void PrintTo (Shown shown, std::ostream* out) { *out << (shown == Shown::inADocumentWindow ? "document" : "own"); }

using Case = std::tuple<KeysOn, Shown>;

juce::Component* modalWindow()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && modal->isShowing() && modal->getPeer() != nullptr ? modal : nullptr;
}

// Every component on the desktop now, found from the desktop down, so a pointer can be checked against them
// without reading through it.
std::set<const juce::Component*> liveComponents()
{
    std::set<const juce::Component*> live;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        live.insert (window);
        ui_test::forEachDescendant (*window, [&] (juce::Component& c) { live.insert (&c); });
    }
    return live;
}
} // namespace

class EditorTeardownTests : public PresetUiFixture
{
protected:
    void SetUp() override
    {
        PresetUiFixture::SetUp();
        showRealDialogs();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        closeEveryDialog();
        PresetUiFixture::TearDown();
    }

    // The next dialog, once it is on the screen.
    static juce::Component* waitForDialog()
    {
        juce::Component* dialog = nullptr;
        EXPECT_TRUE (ui_test::waitUntil ([&] { return (dialog = modalWindow()) != nullptr; })) << "no dialog opened";
        return dialog;
    }

    static juce::Component* waitForAnotherDialog (const juce::Component* than)
    {
        juce::Component* dialog = nullptr;
        EXPECT_TRUE (ui_test::waitUntil ([&] { return (dialog = modalWindow()) != nullptr && dialog != than; }))
            << "no further dialog opened";
        return dialog;
    }

    // Dismisses whatever the editor left open (questions and messages outlive it) and lets their callbacks run.
    static void closeEveryDialog()
    {
        for (int i = 0; i < 10 && juce::Component::getCurrentlyModalComponent() != nullptr; ++i)
            juce::Component::getCurrentlyModalComponent()->exitModalState (0);
        EXPECT_TRUE (ui_test::waitUntil ([] {
            return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
        }));
        EXPECT_TRUE (ui_test::deliverPostedMessages());
    }

    static void clickIn (juce::Component* dialog, const char* buttonText)
    {
        ASSERT_NE (dialog, nullptr);
        auto* target = ui_test::findButton (*dialog, buttonText);
        ASSERT_NE (target, nullptr) << buttonText;
        ui_test::clickInWindow (*dialog, *target);
    }

    juce::AlertWindow* openSaveDialog (const juce::String& name)
    {
        showOnDesktop().click (button ("SAVE"));
        auto* dialog = dynamic_cast<juce::AlertWindow*> (waitForDialog());
        if (dialog != nullptr)
            dialog->getTextEditor ("name")->setText (name);
        return dialog;
    }

    void openExportChooser()
    {
        openBrowser();
        showOnDesktop().click (button ("Export User Presets"));
        waitForDialog();
    }

    // The export chooser opens on the desktop folder; "Choose" exports there.
    void exportToTheDesktopFolder()
    {
        openExportChooser();
        auto* chooser = modalWindow();
        clickIn (chooser, "Choose");
        waitForAnotherDialog (chooser);
    }

    juce::ComboBox& osc1Menu() { return *ui_test::childrenOf<juce::ComboBox> (*ui_test::findFirst<OscSection> (*editor)).front(); }

    void arrange (KeysOn keys)
    {
        auto& window = showOnDesktop();
        window.peer().grabFocus();
        const auto tab = juce::KeyPress (juce::KeyPress::tabKey);
        switch (keys)
        {
            case KeysOn::holderAfterABackgroundClick:
                window.click ({ 700, 50 }); // the top bar's art, below the strip
                EXPECT_NE (dynamic_cast<EditorKeyboardFocus*> (juce::Component::getCurrentlyFocusedComponent()), nullptr);
                break;
            case KeysOn::holderAfterAKnobClick:
                window.click (byId ("filter_cutoff"));
                EXPECT_NE (dynamic_cast<EditorKeyboardFocus*> (juce::Component::getCurrentlyFocusedComponent()), nullptr);
                break;
            case KeysOn::aMenuJustUsed:
            case KeysOn::aMenuThatIsOpen:
                window.click (osc1Menu());
                ASSERT_TRUE (ui_test::waitUntil ([] { return ui_test::openMenus() == 1; })) << "the menu did not open";
                if (keys == KeysOn::aMenuJustUsed)
                {
                    juce::PopupMenu::dismissAllActiveMenus();
                    ASSERT_TRUE (ui_test::waitUntil ([] { return ui_test::openMenus() == 0; }));
                }
                EXPECT_TRUE (osc1Menu().hasKeyboardFocus (true));
                break;
            case KeysOn::aControlReachedByTab:
                window.click ({ 700, 50 });
                window.key (tab);
                EXPECT_EQ (dynamic_cast<EditorKeyboardFocus*> (juce::Component::getCurrentlyFocusedComponent()), nullptr);
                break;
            case KeysOn::theBrowser:
            case KeysOn::theBrowserAfterTabs:
                openBrowser();
                for (int i = 0; keys == KeysOn::theBrowserAfterTabs && i < 11; ++i)
                    window.key (tab);
                // A window the server has just raised hands its keys on once the focus event arrives.
                EXPECT_TRUE (ui_test::waitUntil ([this] { return browser().hasKeyboardFocus (true); }));
                break;
            case KeysOn::theSaveDialogsNameField:
                openSaveDialog ("fresh");
                break;
            case KeysOn::theSaveDialogsReplaceQuestion:
                writePreset (userPresetFile ("mine"), "Mine");
                browser().refresh();
                {
                    auto* saveDialog = openSaveDialog ("mine");
                    clickIn (saveDialog, "Save to USER");
                    waitForAnotherDialog (saveDialog);
                }
                break;
            case KeysOn::theImportChooser:
                window.click (button ("IMPORT"));
                waitForDialog();
                break;
            case KeysOn::theDiskChooser:
                {
                    auto* saveDialog = openSaveDialog ("mine");
                    clickIn (saveDialog, "Save to Disk");
                    waitForAnotherDialog (saveDialog);
                }
                break;
            case KeysOn::theBrowsersExportChooser:
                openExportChooser();
                break;
            case KeysOn::theBrowsersExportQuestion:
            case KeysOn::theBrowsersExportMessage:
                {
                    addUserPresets (1);
                    // A different file of the same name there makes the export ask first.
                    const auto exported = juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
                                              .getChildFile ("P00.rqpreset");
                    if (keys == KeysOn::theBrowsersExportQuestion)
                        exported.replaceWithText ("another preset");
                    else
                        exported.deleteFile();
                    browser().refresh();
                }
                exportToTheDesktopFolder();
                break;
            case KeysOn::theLoadWavChooser:
                window.click (button ("LOAD WAV"));
                waitForDialog();
                break;
        }
    }

    // After the editor has gone and its dialogs are closed, the keys are on nothing or on a live component.
    static void expectTheKeysOnNothingThatWent (const std::string& after)
    {
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE (focused == nullptr || liveComponents().count (focused) == 1)
            << after << ": the keys are on a component that has gone";
    }
};

class EditorTeardownTable : public EditorTeardownTests, public ::testing::WithParamInterface<Case>
{
};

TEST_P (EditorTeardownTable, DeletingTheEditorOnScreenReadsNothingThatWent)
{
    const auto [keys, shown] = GetParam();
    if (shown == Shown::inADocumentWindow)
        showInTopLevelWindow();
    arrange (keys);
    if (HasFatalFailure())
        return;
    const juce::Component::SafePointer<juce::Component> dialog (modalWindow());
    const auto editorOwnsTheDialog = dynamic_cast<juce::FileChooserDialogBox*> (dialog.getComponent()) != nullptr
                                  || keys == KeysOn::theSaveDialogsNameField;

    deleteEditorWhileShowing();
    ASSERT_TRUE (ui_test::deliverPostedMessages());
    if (editorOwnsTheDialog)
        EXPECT_EQ (dialog, nullptr) << "the editor's own dialog went with it";
    expectTheKeysOnNothingThatWent ("with the editor deleted");

    closeEveryDialog();
    expectTheKeysOnNothingThatWent ("with its dialogs closed");

    // The processor opens a working editor again.
    openEditor();
    showOnDesktop().click ({ 700, 50 });
    EXPECT_NE (dynamic_cast<EditorKeyboardFocus*> (juce::Component::getCurrentlyFocusedComponent()), nullptr);
}

INSTANTIATE_TEST_SUITE_P (
    EveryPlace, EditorTeardownTable,
    ::testing::Combine (
        ::testing::Values (KeysOn::holderAfterABackgroundClick, KeysOn::holderAfterAKnobClick, KeysOn::aMenuJustUsed,
                           KeysOn::aMenuThatIsOpen, KeysOn::aControlReachedByTab, KeysOn::theBrowser,
                           KeysOn::theBrowserAfterTabs, KeysOn::theSaveDialogsNameField,
                           KeysOn::theSaveDialogsReplaceQuestion, KeysOn::theImportChooser, KeysOn::theDiskChooser,
                           KeysOn::theBrowsersExportChooser, KeysOn::theBrowsersExportQuestion,
                           KeysOn::theBrowsersExportMessage, KeysOn::theLoadWavChooser),
        ::testing::Values (Shown::inADocumentWindow, Shown::asAWindowOfItsOwn)),
    [] (const ::testing::TestParamInfo<Case>& info) {
        return std::string (caseNames[static_cast<int> (std::get<0> (info.param))])
             + (std::get<1> (info.param) == Shown::inADocumentWindow ? "InADocumentWindow" : "AsAWindowOfItsOwn");
    });

// Two instances, each with its editor in a window of its own, the other one in front: a dialog hands the keys
// back only to the window that opened it.
class TwoEditorsTests : public EditorTeardownTests
{
protected:
    void SetUp() override
    {
        EditorTeardownTests::SetUp();
        showInTopLevelWindow();
        otherEditor.reset (otherProcessor.createEditorIfNeeded());
        otherWindow = std::make_unique<juce::DocumentWindow> ("Ostrel Wave 2", juce::Colours::black,
                                                              juce::DocumentWindow::closeButton);
        otherWindow->setContentNonOwned (otherEditor.get(), true);
        otherWindow->setTopLeftPosition (400, 200);
        otherWindow->setVisible (true);
        otherWindow->toFront (true);
        ASSERT_TRUE (ui_test::waitUntil ([&] { return otherWindow->isShowing() && otherWindow->getPeer() != nullptr; }));
    }

    void TearDown() override
    {
        otherWindow.reset();
        otherProcessor.editorBeingDeleted (otherEditor.get());
        otherEditor.reset();
        EditorTeardownTests::TearDown();
    }

    void expectTheOtherWindowHasNoKeys (const std::string& after)
    {
        EXPECT_FALSE (otherWindow->hasKeyboardFocus (true)) << after;
        const auto handle = (unsigned long) otherWindow->getPeer()->getNativeHandle();
        EXPECT_FALSE (isXWindowWithin (focusedXWindow(), handle)) << after << ": the other window has the X focus";
    }

    OstrelWaveAudioProcessor otherProcessor;
    std::unique_ptr<juce::AudioProcessorEditor> otherEditor;
    std::unique_ptr<juce::DocumentWindow> otherWindow;
};

TEST_F (TwoEditorsTests, TheBrowsersChooserGivesTheKeysBackToItsOwnBrowser)
{
    openExportChooser();
    auto* chooser = modalWindow();
    ASSERT_NE (chooser, nullptr);
    chooser->exitModalState (0);
    ASSERT_TRUE (ui_test::waitUntil ([] { return modalWindow() == nullptr; }));
    ASSERT_TRUE (ui_test::deliverPostedMessages());
    EXPECT_TRUE (browser().hasKeyboardFocus (false));
    expectTheOtherWindowHasNoKeys ("after the export chooser");
}

// With the keys on nothing when a dialog opens (its window was not the active one), there is nothing to give
// back: the front-most window, another instance's, must not get them.
TEST_F (TwoEditorsTests, ADialogOpenedWithTheKeysNowhereGivesThemToNoOtherWindow)
{
    juce::Component::unfocusAllComponents();
    ui_test::trigger (button ("SAVE"));
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->exitModalState (0);
    ASSERT_TRUE (ui_test::waitUntil ([] { return modalWindow() == nullptr; }));
    ASSERT_TRUE (ui_test::deliverPostedMessages());
    expectTheOtherWindowHasNoKeys ("after the save dialog");
}
