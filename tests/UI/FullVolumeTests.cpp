// Export and import onto a volume that is really full, as a user meets them: a small tmpfs, mounted where the
// test may mount one, on the backup stick or on the user preset folder.
#include "UI/PresetUiFixture.h"

#include "common/FolderListing.h"
#include "common/SmallVolume.h"

namespace
{
constexpr size_t volumeBytes = 64 * 1024;
} // namespace

class FullVolumeTests : public PresetUiFixture
{
protected:
    ui_test::Desktop& window() { return showOnDesktop(); }
};

// Replace All onto a full stick: the older backup keeps its bytes, the message says it could not be written, and,
// since nothing was written, as a warning.
TEST_F (FullVolumeTests, ExportReplaceAllOntoAFullStickKeepsTheOlderBackupAndWarns)
{
    SmallVolume stick (scratch.getChildFile ("stick"), volumeBytes);
    if (! stick.isMounted())
        GTEST_SKIP() << stick.whyNot;

    setParam ("filter_cutoff", 900.0f);
    const auto older = stick.folder.getChildFile ("Foo.rqpreset");
    ASSERT_TRUE (writePreset (older, "Foo"));
    const auto olderBytes = older.loadFileAsString();
    setParam ("filter_cutoff", 4000.0f);
    ASSERT_TRUE (writePreset (userPresetFile ("Foo"), "Foo"));
    ASSERT_TRUE (stick.fill());
    browser().refresh();

    const auto exportReplacingAll = [this, &stick] {
        openBrowser();
        window().click (button ("Export User Presets"));
        dialogs.answer ({ stick.folder });
        ASSERT_FALSE (dialogs.questions.empty());
        EXPECT_EQ (dialogs.questions.back().question.title, "Replace Exported Presets?");
        dialogs.answerQuestion (true);
    };

    exportReplacingAll();
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0], std::make_pair (juce::String ("Export Complete"),
                                                    juce::String ("Exported 0 user presets.\n1 could not be written.")));
    EXPECT_EQ (older.loadFileAsString(), olderBytes);
    EXPECT_EQ (allFileNames (stick.folder), juce::StringArray ({ "Foo.rqpreset", "filler" })) << "no temporary file left";

    // The real message box this time, for its icon.
    EditorDialogs::messageHook = nullptr;
    exportReplacingAll();
    ui_test::waitUntil ([] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; });
    auto* shown = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getName(), "Export Complete");
    EXPECT_EQ (shown->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    shown->exitModalState (0);
    ui_test::waitUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    EXPECT_EQ (older.loadFileAsString(), olderBytes);
}

// A full home volume: the import loads nothing, leaves no empty preset (nor any other file) in USER, and says, as a
// warning, that the presets could not be written.
TEST_F (FullVolumeTests, ImportOntoAFullUserFolderLoadsNothingAndLeavesNoFile)
{
    const auto userCategory = userFolder().getChildFile ("USER");
    SmallVolume home (userCategory, volumeBytes);
    if (! home.isMounted())
        GTEST_SKIP() << home.whyNot;
    ASSERT_TRUE (home.fill());

    const auto single = scratch.getChildFile ("Single.rqpreset");
    ASSERT_TRUE (writePreset (single, "Single"));
    const auto pack = scratch.getChildFile ("Pack");
    ASSERT_TRUE (writePreset (pack.getChildFile ("Packed.rqpreset"), "Packed"));

    for (const auto& [chosen, text] : { std::pair { single, "0 presets loaded from 0 folder(s).\n1 could not be written." },
                                        { pack, "0 presets loaded from 1 folder(s).\n1 could not be written." } })
    {
        dialogs.messages.clear();
        window().click (button ("IMPORT"));
        dialogs.answer ({ chosen });
        ASSERT_EQ (dialogs.messages.size(), 1u);
        EXPECT_EQ (dialogs.messages[0].second, text) << chosen.getFileName();
        EXPECT_EQ (allFileNames (userCategory), juce::StringArray ({ "filler" })) << chosen.getFileName();
    }
    for (const auto& entry : processor.presetManager.presets)
        EXPECT_NE (entry.category, "USER") << entry.name;

    EditorDialogs::messageHook = nullptr;
    window().click (button ("IMPORT"));
    dialogs.answer ({ single, pack });
    const auto shownBox = [] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); };
    ASSERT_TRUE (ui_test::waitUntil ([&] { return shownBox() != nullptr; }));
    auto* shown = shownBox();
    EXPECT_EQ (shown->getName(), "Import complete");
    EXPECT_EQ (shown->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    shown->exitModalState (0);
}

// "+ New Preset" onto a full USER that holds the user's own "Init": it asks first; answered Overwrite, the write fails,
// the old file stays and the new Init plays from memory. Through a rebuild it stays the current entry, and a save
// under "Init" asks again, with Return on Cancel.
TEST_F (FullVolumeTests, NewPresetOntoAFullUserFolderKeepsTheUsersInitAndPlaysFromMemory)
{
    const auto userCategory = userFolder().getChildFile ("USER");
    SmallVolume home (userCategory, volumeBytes);
    if (! home.isMounted())
        GTEST_SKIP() << home.whyNot;
    setParam ("filter_cutoff", 900.0f);
    const auto own = userPresetFile ("Init");
    ASSERT_TRUE (writePreset (own, "Init"));
    const auto ownBytes = own.loadFileAsString();
    ASSERT_TRUE (home.fill());
    browser().refresh();

    openBrowser();
    window().click (button ("+ New Preset"));
    ASSERT_EQ (dialogs.questions.size(), 1u);
    EXPECT_EQ (dialogs.questions[0].question.title, "File already exists");
    EXPECT_TRUE (dialogs.questions[0].question.text.contains ("It holds the preset \"Init\"."));
    EXPECT_EQ (dialogs.questions[0].question.returnKey, EditorDialogs::ReturnKey::no);
    dialogs.answerQuestion (true);
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0].first, "Preset Not Saved");
    EXPECT_FLOAT_EQ (param ("filter_cutoff"), 20000.0f);
    EXPECT_EQ (own.loadFileAsString(), ownBytes);

    for (const auto* after : { "+ New Preset", "the editor reopened" })
    {
        const auto& manager = processor.presetManager;
        EXPECT_EQ (stripText(), "USER  /  Init") << after;
        ASSERT_TRUE (juce::isPositiveAndBelow (manager.currentIndex, manager.presets.size())) << after;
        EXPECT_EQ (manager.presets[(size_t) manager.currentIndex].file, juce::File()) << after;
        openEditor();
    }

    window().click (button ("SAVE"));
    auto* saveDialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (saveDialog, nullptr);
    EXPECT_EQ (saveDialog->getTextEditorContents ("name"), "Init");
    if (! saveDialog->hasKeyboardFocus (true))
        saveDialog->getPeer()->handleFocusGain();
    saveDialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (ui_test::waitUntil ([this] { return dialogs.questions.size() == 2u; }));
    EXPECT_EQ (dialogs.questions[1].question.returnKey, EditorDialogs::ReturnKey::no);
    dialogs.answerQuestion (false); // as Return answers it
    EXPECT_EQ (own.loadFileAsString(), ownBytes);
    EXPECT_EQ (stripText(), "USER  /  Init");
}
