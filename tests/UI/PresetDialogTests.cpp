/*
 * Drives the save dialog, the disk and import choosers and the export from the editor, and checks
 * what ends up on disk and in the messages the editor shows. The fixture's dialogs object captures
 * chooser requests, questions and messages, so the tests can answer them in order. Clearing
 * EditorDialogs::chooserHook or messageHook lets the framework's own windows appear instead, and
 * the tests then find them as the modal component. The helpers build on each other: openSaveDialog
 * clicks SAVE, saveToDisk goes on to the disk chooser, settle delivers posted messages so that an
 * answer takes effect, and import clicks IMPORT and answers its chooser. Files are read back with
 * PresetFile::read, whose root holds the preset name in _name and the parameters as attributes.
 */
#include "UI/PresetUiFixture.h"

#include "OutsideInput/SafeFolderListing.h"
#include "OutsideInput/UserFile.h"
#include "common/FolderListing.h"
#include "common/PipeFile.h"
#include "common/RawNames.h"

namespace
{
// Returns the modal AlertWindow on screen, or null when nothing is modal or the modal component is
// of another kind.
juce::AlertWindow* openDialog() { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); }

// The dialog's window first gets the focus back: tests side by side share one X display.
void pressKey (juce::Component& window, const juce::KeyPress& key)
{
    if (! window.hasKeyboardFocus (true))
        window.getPeer()->handleFocusGain();
    // Hands the key to the window's peer as the platform would, so it reaches whatever holds
    // keyboard focus in that window.
    window.getPeer()->handleKeyPress (key);
}

// Types text one character at a time, each sent as a key press whose key code and text character
// are that character.
void type (juce::Component& window, const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        pressKey (window, juce::KeyPress (static_cast<int> (*p), {}, *p));
}
} // namespace

class PresetDialogTests : public PresetUiFixture
{
protected:
    // Clicks SAVE and returns the dialog it opens.
    juce::AlertWindow& openSaveDialog()
    {
        showOnDesktop().click (button ("SAVE"));
        auto* dialog = openDialog();
        EXPECT_NE (dialog, nullptr) << "no save dialog";
        if (dialog != nullptr)
            return *dialog;
        // Goes with the fixture: a window left over at exit would outlive the framework.
        missing = std::make_unique<juce::AlertWindow> (juce::String(), juce::String(), juce::MessageBoxIconType::NoIcon);
        return *missing;
    }

    // Finds a button by its text and clicks it inside the dialog's window. A missing button fails
    // the ASSERT, which returns from this helper only.
    void clickDialogButton (juce::AlertWindow& dialog, const juce::String& text)
    {
        auto* target = ui_test::findButton (dialog, text);
        ASSERT_NE (target, nullptr) << text;
        ui_test::clickInWindow (dialog, *target);
    }

    // "Save to Disk" with this name; returns the disk chooser's request.
    EditorDialogs::ChooserRequest saveToDisk (const juce::String& name)
    {
        auto& dialog = openSaveDialog();
        dialog.getTextEditor ("name")->setText (name);
        clickDialogButton (dialog, "Save to Disk");
        // The click's effect is posted, so the chooser request is captured only once those
        // messages are delivered.
        settle();
        EXPECT_FALSE (dialogs.choosers.empty()) << "no disk chooser";
        // Returns a default request when nothing was captured, so callers can still read its
        // fields.
        return dialogs.choosers.empty() ? EditorDialogs::ChooserRequest() : dialogs.choosers.back().request;
    }

    // The dialog's answer arrives through the message loop.
    static void settle() { ui_test::deliverPostedMessages(); }

    // Clicks IMPORT and answers the captured chooser at once with chosen; an empty array acts as a
    // cancel.
    void import (const juce::Array<juce::File>& chosen)
    {
        showOnDesktop().click (button ("IMPORT"));
        dialogs.answer (chosen);
    }

    // The USER category folder inside the user preset folder, where saves to USER and imports
    // write.
    juce::File userCategoryFolder() const { return userFolder().getChildFile ("USER"); }

private:
    std::unique_ptr<juce::AlertWindow> missing;
};

TEST_F (PresetDialogTests, SaveDialogOffersTheCurrentPresetsNameAndThreeButtons)
{
    // Loads entry 5 so that the offered name can be compared with it.
    processor.presetManager.loadPreset (5);
    auto& dialog = openSaveDialog();
    EXPECT_EQ (dialog.getName(), "Save Preset");
    EXPECT_EQ (dialog.getTextEditorContents ("name"), processor.presetManager.presets[5].name);
    for (const auto* text : { "Save to USER", "Save to Disk", "Cancel" })
        EXPECT_NE (ui_test::findButton (dialog, text), nullptr) << text;
    ui_test::writePng (dialog.createComponentSnapshot (dialog.getLocalBounds()), "browser-save-dialog.png");
    // Escape closes the dialog without saving, and settle lets the close finish before the next
    // dialog opens.
    pressKey (dialog, juce::KeyPress (juce::KeyPress::escapeKey));
    settle();

    // With no presets there is no current name, so the dialog offers an empty one.
    processor.presetManager.presets.clear();
    EXPECT_EQ (openSaveDialog().getTextEditorContents ("name"), "");
}

TEST_F (PresetDialogTests, ReturnSavesTheTypedNameToUser)
{
    auto& dialog = openSaveDialog();
    // The field keeps the typed leading and trailing spaces; only the save trims them.
    type (dialog, "  My Lead ");
    EXPECT_EQ (dialog.getTextEditorContents ("name"), "  My Lead ");
    pressKey (dialog, juce::KeyPress (juce::KeyPress::returnKey));
    settle();

    // Return closes the dialog and saves to USER without a message or a chooser.
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_TRUE (userPresetFile ("My Lead").existsAsFile()) << "the typed text replaces the offered name, trimmed";
    EXPECT_TRUE (browser().getCategories().contains ("USER")) << "the browser was refreshed";
    EXPECT_TRUE (dialogs.messages.empty());
    EXPECT_TRUE (dialogs.choosers.empty());
}

// Nothing is saved, chosen or shown: cancelled, or a name of nothing but spaces with either save button.
TEST_F (PresetDialogTests, CancelEscapeAndBlankNamesSaveNothing)
{
    // Each case sets a name, then presses keyCode when button is null or clicks the named button
    // otherwise.
    const struct
    {
        const char* name;
        const char* button; // null: the key
        int keyCode;
    } cases[] = {
        { "My Lead", nullptr, juce::KeyPress::escapeKey },  { "My Lead", "Cancel", 0 },
        { "   ", nullptr, juce::KeyPress::returnKey },      { "   ", "Save to USER", 0 },
        { "   ", "Save to Disk", 0 },
    };

    for (const auto& c : cases)
    {
        auto& dialog = openSaveDialog();
        dialog.getTextEditor ("name")->setText (c.name);
        if (c.button != nullptr)
            clickDialogButton (dialog, c.button);
        else
            pressKey (dialog, juce::KeyPress (c.keyCode));
        settle();
        EXPECT_EQ (openDialog(), nullptr) << c.name << " " << (c.button != nullptr ? c.button : "key");
    }

    // The user folder was never created, so no case reached the disk.
    EXPECT_FALSE (userFolder().exists());
    EXPECT_TRUE (dialogs.choosers.empty());
    EXPECT_TRUE (dialogs.messages.empty());
}

TEST_F (PresetDialogTests, SaveToDiskSuggestsTheNameAndReportsThePath)
{
    const auto request = saveToDisk ("My Lead");
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (request.title, "Save Preset to Disk");
    // The space becomes an underscore in the suggested file, which is placed in the documents
    // folder.
    EXPECT_EQ (request.initialFileOrDirectory, documents.getChildFile ("My_Lead.rqpreset"));
    EXPECT_EQ (request.filePatterns, "*.rqpreset");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles)
        << "the editor asks before overwriting, not the chooser";

    // The chosen file is in scratch, outside the user folder.
    const auto target = scratch.getChildFile ("Chosen.rqpreset");
    dialogs.answer ({ target });
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0].first, "Saved");
    EXPECT_EQ (dialogs.messages[0].second, "Preset saved to:\n" + target.getFullPathName());
    const auto saved = PresetFile::read (target);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("_name"), "My Lead");
    EXPECT_FALSE (userFolder().exists()) << "a disk save does not touch the user folder";

    // Cancelling the chooser shows nothing.
    saveToDisk ("My Lead");
    // An empty answer cancels the second chooser, so no message is added.
    dialogs.answer ({});
    EXPECT_EQ (dialogs.messages.size(), 1u);
}

// The chooser picked a file that exists: replaced only on Overwrite, and Return means Cancel.
TEST_F (PresetDialogTests, SaveToDiskOverAnExistingFileAsksFirst)
{
    // A file with other contents already sits at the path that will be chosen.
    const auto target = scratch.getChildFile ("Taken.rqpreset");
    target.replaceWithText ("keep me");

    saveToDisk ("My Lead");
    dialogs.answer ({ target });
    ASSERT_EQ (dialogs.questions.size(), 1u);
    const auto& question = dialogs.questions[0].question;
    EXPECT_EQ (question.title, "File already exists");
    EXPECT_EQ (question.text, "There's already a file called: " + target.getFullPathName()
                                  + "\n\nAre you sure you want to overwrite it?");
    EXPECT_EQ (question.yesButton, "Overwrite");
    EXPECT_EQ (question.noButton, "Cancel");
    EXPECT_EQ (question.returnKey, EditorDialogs::ReturnKey::no);
    // Cancel leaves the file's text and posts no message.
    dialogs.answerQuestion (false);
    EXPECT_EQ (target.loadFileAsString(), "keep me");
    EXPECT_TRUE (dialogs.messages.empty());

    // The second round answers Overwrite. The file then reads back as a preset named My Lead, and
    // one Saved message follows.
    saveToDisk ("My Lead");
    dialogs.answer ({ target });
    ASSERT_EQ (dialogs.questions.size(), 2u);
    dialogs.answerQuestion (true);
    const auto saved = PresetFile::read (target);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("_name"), "My Lead");
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0].first, "Saved");
}

// IMPORT lists only preset files, so a name picked without the extension is saved with it; every rule of a save holds
// for the name it gets: a file there is replaced only on Overwrite, a folder there is never written over.
TEST_F (PresetDialogTests, SaveToDiskGivesAPickedNameThePresetExtension)
{
    // Three entries already in scratch: a file with the preset extension, a folder with the preset
    // extension, and a file with no extension.
    const auto taken = scratch.getChildFile ("Taken.rqpreset");
    const auto folder = scratch.getChildFile ("Dir.rqpreset");
    const auto plain = scratch.getChildFile ("Plain");
    ASSERT_TRUE (taken.replaceWithText ("keep me") && folder.createDirectory() && plain.replaceWithText ("not a preset"));
    // Each case gives the picked name, the file actually written, whether a question comes, and
    // the message title. Disk_Dir and Plain get the extension, and My.Lead gets it after its own
    // dot. Lead.rqpreset and Loud.RQPRESET keep theirs, so an upper-case extension counts. Taken
    // maps onto the existing Taken.rqpreset and asks, and Dir maps onto the folder Dir.rqpreset
    // and fails.
    const struct
    {
        const char* picked;
        const char* written;
        bool asked;
        const char* title;
    } cases[] = {
        { "Disk_Dir", "Disk_Dir.rqpreset", false, "Saved" },      { "My.Lead", "My.Lead.rqpreset", false, "Saved" },
        { "Lead.rqpreset", "Lead.rqpreset", false, "Saved" },    { "Loud.RQPRESET", "Loud.RQPRESET", false, "Saved" },
        { "Plain", "Plain.rqpreset", false, "Saved" },            { "Taken", "Taken.rqpreset", true, "Saved" },
        { "Dir", "Dir.rqpreset", false, "Preset Not Saved" },
    };
    for (const auto& c : cases)
    {
        // written is the path the case expects the save to use, and the message must name it.
        const auto written = scratch.getChildFile (c.written);
        // Both lists are cleared each round, so the counts below belong to this case alone.
        dialogs.messages.clear();
        dialogs.questions.clear();
        saveToDisk ("My Lead");
        dialogs.answer ({ scratch.getChildFile (c.picked) });
        ASSERT_EQ (dialogs.questions.size(), c.asked ? 1u : 0u) << c.picked;
        // The asked case first answers Cancel and checks that the file is kept. It then saves
        // again and answers Overwrite, so it too ends with one Saved message.
        if (c.asked)
        {
            EXPECT_TRUE (dialogs.questions[0].question.text.contains (written.getFullPathName())) << c.picked;
            dialogs.answerQuestion (false);
            EXPECT_EQ (written.loadFileAsString(), "keep me") << c.picked;
            saveToDisk ("My Lead");
            dialogs.answer ({ scratch.getChildFile (c.picked) });
            dialogs.answerQuestion (true);
        }
        ASSERT_EQ (dialogs.messages.size(), 1u) << c.picked;
        EXPECT_EQ (dialogs.messages[0].first, c.title) << c.picked;
        EXPECT_TRUE (dialogs.messages[0].second.contains (written.getFullPathName())) << c.picked;
    }

    // Picking Plain wrote Plain.rqpreset beside it and left Plain itself untouched, and
    // Dir.rqpreset is still a folder.
    EXPECT_EQ (plain.loadFileAsString(), "not a preset");
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (scratch.getChildFile ("Disk_Dir").exists());
    // The six files written by the six cases that saved, each of which must read back with the
    // name My Lead.
    const auto imported = SafeFolderListing::files (scratch, PresetFile::wildcard);
    EXPECT_EQ (imported.size(), 6) << "every preset written lists as IMPORT lists";
    for (const auto& file : imported)
        EXPECT_EQ (PresetFile::read (file)->getStringAttribute ("_name"), "My Lead") << file.getFileName();
}

// The user types a bare name into the framework's own chooser: the preset is saved with the extension, and IMPORT
// brings it back.
TEST_F (PresetDialogTests, ANameTypedIntoTheDiskChooserWithoutTheExtensionImportsBack)
{
    // Cleared so that the framework's own FileChooserDialogBox opens instead of a captured
    // request.
    EditorDialogs::chooserHook = nullptr;
    auto& save = openSaveDialog();
    save.getTextEditor ("name")->setText ("Typed Lead");
    clickDialogButton (save, "Save to Disk");
    juce::Component::SafePointer<juce::FileChooserDialogBox> chooser;
    // The chooser appears asynchronously. The SafePointer becomes null if the chooser is deleted
    // while the test waits.
    ASSERT_TRUE (ui_test::waitUntil ([&chooser] {
        chooser = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
        return chooser != nullptr && chooser->isShowing();
    }));
    auto* nameBox = ui_test::findFirst<juce::TextEditor> (*chooser);
    ASSERT_NE (nameBox, nullptr);
    // Focus and a full selection in the name box, so the typed name replaces what the chooser
    // proposed.
    nameBox->grabKeyboardFocus();
    nameBox->selectAll();
    type (*chooser, "Disk_Dir");
    ASSERT_EQ (nameBox->getText(), "Disk_Dir");
    pressKey (*chooser, juce::KeyPress (juce::KeyPress::returnKey));

    // Written into the real documents folder, where the chooser started, and deleted at the end of
    // the test.
    const auto written = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Disk_Dir.rqpreset");
    ASSERT_TRUE (ui_test::waitUntil ([this] { return ! dialogs.messages.empty(); }));
    EXPECT_EQ (dialogs.messages[0], std::make_pair (juce::String ("Saved"), "Preset saved to:\n" + written.getFullPathName()));
    // No file without the extension is left beside the saved one.
    EXPECT_FALSE (written.getSiblingFile ("Disk_Dir").exists());

    // Captures choosers again by pushing each request and answer into dialogs.choosers, so that
    // import can answer without a window.
    EditorDialogs::chooserHook = [this] (const EditorDialogs::ChooserRequest& request, EditorDialogs::ChooserResult answer) {
        dialogs.choosers.push_back ({ request, std::move (answer) });
    };
    import ({ written });
    EXPECT_EQ (dialogs.messages.back().second, "1 presets loaded from 1 folder(s).");
    EXPECT_TRUE (userPresetFile ("Disk Dir").existsAsFile());
    written.deleteFile();
}

TEST_F (PresetDialogTests, SuggestedDiskFileStaysInTheDocumentsFolder)
{
    // In the first name the slashes and backslashes become underscores, so the suggestion stays
    // one file name inside documents. The leading tilde of the second name is kept as it is.
    for (const auto& [name, fileName] : { std::pair { "../Up/And\\Away", ".._Up_And_Away.rqpreset" },
                                          { "~Mine", "~Mine.rqpreset" } })
    {
        const auto suggested = saveToDisk (name).initialFileOrDirectory;
        EXPECT_EQ (suggested.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory))
            << name;
        EXPECT_EQ (suggested.getFileName(), fileName);
        // Cancels each chooser so the next round starts with no answer pending.
        dialogs.answer ({});
    }
}

// The editor may close while its dialogs are open; whatever answers them later finds nothing to act on.
TEST_F (PresetDialogTests, DialogsOutlivedByNothingWhenTheEditorCloses)
{
    auto& dialog = openSaveDialog();
    juce::Component::SafePointer<juce::AlertWindow> watched (&dialog);
    dialog.getTextEditor ("name")->setText ("Orphan");
    // Closing the editor must take its open dialog down with it.
    closeEditor();
    EXPECT_EQ (watched.getComponent(), nullptr) << "the editor dismisses its dialog";
    // Delivers anything the closed dialog posted; no save may come of it.
    settle();
    EXPECT_FALSE (userFolder().exists());

    // A disk chooser and an import chooser answered after their editor has gone.
    openEditor();
    // Two captured choosers are now pending: a disk save and an import.
    saveToDisk ("Orphan");
    ASSERT_EQ (dialogs.choosers.size(), 1u);
    showOnDesktop().click (button ("IMPORT"));
    ASSERT_EQ (dialogs.choosers.size(), 2u);
    closeEditor();

    // A valid preset to import, so that only the editor's absence can stop the import.
    const auto preset = scratch.getChildFile ("Late.rqpreset");
    writePreset (preset, "Late");
    // Answering both after the close must write nothing into scratch or USER and show no message.
    dialogs.choosers[0].answer ({ scratch.getChildFile ("Orphan.rqpreset") });
    dialogs.choosers[1].answer ({ preset });
    EXPECT_FALSE (scratch.getChildFile ("Orphan.rqpreset").exists());
    EXPECT_FALSE (userFolder().exists());
    EXPECT_TRUE (dialogs.messages.empty());
}

TEST_F (PresetDialogTests, ImportChooserTakesFilesAndFoldersTogether)
{
    showOnDesktop().click (button ("IMPORT"));
    ASSERT_EQ (dialogs.choosers.size(), 1u);
    const auto& request = dialogs.choosers[0].request;
    EXPECT_EQ (request.title, "Select a .rqpreset file or a preset folder");
    EXPECT_EQ (request.initialFileOrDirectory, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_EQ (request.filePatterns, "*.rqpreset");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectDirectories
                                  | juce::FileBrowserComponent::canSelectMultipleItems);
    // The request follows nativeChooserPicksFilesAndFolders for the platform the tests run on, and
    // the next line expects that platform's answer to be false.
    EXPECT_EQ (request.useNativeDialog, EditorDialogs::nativeChooserPicksFilesAndFolders (EditorDialogs::thisPlatform));
    EXPECT_FALSE (request.useNativeDialog) << "the native dialogs here pick files or folders, not both";

    // Only the macOS panel picks both; the Windows one turns folder-only once folders may be picked.
    using Platform = EditorDialogs::Platform;
    // Each platform with the answer expected for it; on failure the platform is printed as an int.
    for (const auto& [platform, native] : { std::pair { Platform::macOS, true }, { Platform::windows, false },
                                            { Platform::linuxOrBsd, false }, { Platform::other, false } })
        EXPECT_EQ (EditorDialogs::nativeChooserPicksFilesAndFolders (platform), native) << (int) platform;
}

TEST_F (PresetDialogTests, ImportCountsFilesAndFoldersThatReachTheList)
{
    // Two single files in scratch, one with an upper-case extension, plus a folder of five
    // presets.
    const auto a = scratch.getChildFile ("Single_A.rqpreset");
    const auto b = scratch.getChildFile ("Single_B.RQPRESET");
    writePreset (a, "Single A");
    writePreset (b, "Single B");
    const auto folder = scratch.getChildFile ("Pack");
    for (int i = 0; i < 5; ++i)
        writePreset (folder.getChildFile ("Pack_" + juce::String (i) + ".rqpreset"), "Pack");

    import ({ a, folder, b });

    // 7 is the two single files plus the five in Pack. The folder count fits scratch, which holds
    // both single files, and Pack.
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0], std::make_pair (juce::String ("Import complete"),
                                                    juce::String ("7 presets loaded from 2 folder(s).")));
    // USER sorts after the five factory categories, so its index is 5.
    EXPECT_EQ (browser().getCategories().indexOf ("USER"), 5) << "the browser was refreshed";
    int listed = 0;
    // Counts the USER entries in the manager's list.
    for (const auto& entry : processor.presetManager.presets)
        listed += entry.category == "USER" ? 1 : 0;
    EXPECT_EQ (listed, 7) << "every counted preset is in the list";
    EXPECT_TRUE (userCategoryFolder().getChildFile ("Single_B.rqpreset").existsAsFile())
        << "copied under the extension the list looks for";
    EXPECT_TRUE (a.existsAsFile() && b.existsAsFile()) << "the sources stay";
}

TEST_F (PresetDialogTests, ImportOfNothingUsableReportsZero)
{
    // A text file, a damaged preset and, in the cases below, a missing file. Only the damaged one
    // counts as unreadable.
    const auto text = scratch.getChildFile ("notes.txt");
    text.replaceWithText ("not a preset");
    const auto damaged = scratch.getChildFile ("Damaged.rqpreset");
    damaged.replaceWithText ("<Parameters");

    const juce::String none = "0 presets loaded from 0 folder(s).";
    // Each chosen set with the message it must produce. A missing file or a file that is not a
    // preset adds to neither count.
    const std::pair<juce::Array<juce::File>, juce::String> cases[] = {
        { { text }, none },
        { { scratch.getChildFile ("Gone.rqpreset") }, none },
        { { damaged }, none + "\n1 could not be read." },
        { { text, damaged, scratch.getChildFile ("Gone.rqpreset") }, none + "\n1 could not be read." },
    };
    for (const auto& [chosen, message] : cases)
    {
        // Cleared so that each case's message is the only one.
        dialogs.messages.clear();
        import (chosen);
        ASSERT_EQ (dialogs.messages.size(), 1u);
        EXPECT_EQ (dialogs.messages[0].second, message) << chosen[0].getFileName();
    }
    // No case created the USER folder.
    EXPECT_FALSE (userCategoryFolder().exists());
}

// A different file of a USER preset's name is kept beside it under the next free name; the same bytes count as
// imported and copy nothing; an import that fails leaves the USER presets as they were.
TEST_F (PresetDialogTests, ImportOfAnotherFileOfAUserPresetsNameKeepsBoth)
{
    // Two presets of the same name with different cutoffs: the USER Twin holds 500 and the file in
    // scratch holds 3000.
    setParam ("filter_cutoff", 500.0f);
    const auto existing = userPresetFile ("Twin");
    writePreset (existing, "Twin");
    setParam ("filter_cutoff", 3000.0f);
    const auto incoming = scratch.getChildFile ("Twin.rqpreset");
    writePreset (incoming, "Twin");
    // Reads a file's filter_cutoff, or -1 when the file cannot be read as a preset.
    const auto cutoffIn = [] (const juce::File& file) {
        const auto root = PresetFile::read (file);
        return root != nullptr ? (float) root->getDoubleAttribute ("filter_cutoff") : -1.0f;
    };
    const auto userFiles = [this] { return userCategoryFolder().getNumberOfChildFiles (juce::File::findFiles); };

    import ({ existing });
    // Importing the USER file itself counts as one preset and leaves it alone.
    EXPECT_EQ (dialogs.messages.back().second, "1 presets loaded from 1 folder(s).");
    EXPECT_FLOAT_EQ (cutoffIn (existing), 500.0f) << "the file that is already the target stays";
    EXPECT_EQ (userFiles(), 1);

    // Run twice. The first import keeps the incoming file as Twin 2 in Twin_2.rqpreset. The second
    // finds the same bytes there, copies nothing and reports the same message.
    for (int twice = 0; twice < 2; ++twice)
    {
        import ({ incoming });
        EXPECT_EQ (dialogs.messages.back().second, "1 presets loaded from 1 folder(s).\n\"Twin.rqpreset\" was kept as "
                                                   "\"Twin 2\", beside the preset of the same name.");
        EXPECT_FLOAT_EQ (cutoffIn (existing), 500.0f) << "the USER preset is not replaced";
        EXPECT_FLOAT_EQ (cutoffIn (userCategoryFolder().getChildFile ("Twin_2.rqpreset")), 3000.0f);
        EXPECT_EQ (userFiles(), 2) << "the second import finds its copy and copies nothing";
    }
    // Collects the USER entries in list order.
    juce::StringArray listed;
    for (const auto& entry : processor.presetManager.presets)
        if (entry.category == "USER")
            listed.add (entry.name);
    EXPECT_EQ (listed, juce::StringArray ({ "Twin", "Twin 2" }));

    // A source that cannot be imported leaves the USER presets of its name alone.
    const auto damaged = scratch.getChildFile ("Broken/Twin.rqpreset");
    damaged.getParentDirectory().createDirectory();
    damaged.replaceWithText ("<Parameters _name=\"Twin\"");
    import ({ damaged });
    EXPECT_EQ (dialogs.messages.back().second, "0 presets loaded from 0 folder(s).\n1 could not be read.");
    EXPECT_FLOAT_EQ (cutoffIn (existing), 500.0f);
    EXPECT_EQ (userFiles(), 2);
}

// Picked presets that cannot be read (damaged, too large, not a regular file) are counted as an export counts them;
// files of other kinds and missing ones pass silently. Nothing imported and something failed: a warning.
TEST_F (PresetDialogTests, ImportSaysHowManyPickedPresetsCouldNotBeRead)
{
    // Three ways a picked preset fails to be read: damaged, one byte past maxDocumentBytes, and a
    // pipe.
    const auto damaged = scratch.getChildFile ("Damaged.rqpreset");
    damaged.replaceWithText ("<Parameters _name=\"Damaged\"");
    const auto large = scratch.getChildFile ("Large.rqpreset");
    large.replaceWithText (juce::String::repeatedString ("x", (int) PresetFile::maxDocumentBytes + 1));
    PipeFile pipe (scratch.getChildFile ("Pipe.rqpreset"));
    ASSERT_TRUE (pipe.isReady());
    const auto good = scratch.getChildFile ("Good.rqpreset");
    writePreset (good, "Good");
    // Pack holds one good preset, copies of the damaged and large files, and a text file, which is
    // not counted.
    const auto pack = scratch.getChildFile ("Pack");
    writePreset (pack.getChildFile ("Packed.rqpreset"), "Packed");
    ASSERT_TRUE (damaged.copyFileTo (pack.getChildFile ("Broken.rqpreset")));
    ASSERT_TRUE (large.copyFileTo (pack.getChildFile ("Big.rqpreset")));
    pack.getChildFile ("notes.txt").replaceWithText ("not a preset");
    const auto notes = pack.getChildFile ("notes.txt");

    // Each case gives the chosen items, the expected text and the icon. The four-item case still
    // counts three unreadable, but it imports Good, so it gets the information icon.
    const struct
    {
        juce::Array<juce::File> chosen;
        juce::String text;
        juce::MessageBoxIconType icon;
    } cases[] = {
        { { damaged }, "0 presets loaded from 0 folder(s).\n1 could not be read.", juce::MessageBoxIconType::WarningIcon },
        { { large }, "0 presets loaded from 0 folder(s).\n1 could not be read.", juce::MessageBoxIconType::WarningIcon },
        { { pipe.file }, "0 presets loaded from 0 folder(s).\n1 could not be read.", juce::MessageBoxIconType::WarningIcon },
        { { damaged, large, pipe.file, good }, "1 presets loaded from 1 folder(s).\n3 could not be read.",
          juce::MessageBoxIconType::InfoIcon },
        { { pack }, "1 presets loaded from 1 folder(s).\n2 could not be read.", juce::MessageBoxIconType::InfoIcon },
        { { notes, scratch.getChildFile ("Gone.rqpreset") }, "0 presets loaded from 0 folder(s).",
          juce::MessageBoxIconType::InfoIcon },
    };

    // The capturing hook, restored at the start of each round after the real-box pass has cleared
    // it.
    const auto catchMessages = EditorDialogs::messageHook;
    for (const auto& c : cases)
    {
        // A label for failure output: the first file's name and how many more were chosen.
        const auto what = c.chosen.getFirst().getFileName() + " and " + juce::String (c.chosen.size() - 1) + " more";
        EditorDialogs::messageHook = catchMessages;
        import (c.chosen);
        EXPECT_EQ (dialogs.messages.back(), std::make_pair (juce::String ("Import complete"), c.text)) << what;

        // Again with the real message box, for its icon: imported copies count again, as the same bytes are there.
        EditorDialogs::messageHook = nullptr;
        import (c.chosen);
        ASSERT_TRUE (ui_test::waitUntil ([] { return openDialog() != nullptr; })) << what;
        auto* shown = openDialog();
        EXPECT_EQ (shown->getName(), "Import complete") << what;
        EXPECT_EQ (shown->getAlertType(), c.icon) << what;
        // Only the four-item case is saved as a picture.
        if (c.chosen.size() == 4)
            ui_test::writePng (ui_test::snapshot (*shown), "import-with-presets-that-could-not-be-read.png");
        // exitModalState closes the box, and the SafePointer becomes null once the box is deleted,
        // which the wait checks.
        juce::Component::SafePointer<juce::Component> closing (shown);
        shown->exitModalState (0);
        ASSERT_TRUE (ui_test::waitUntil ([&] { return closing == nullptr; })) << what;
    }
    // Over all rounds only Good and Packed reached USER, because repeated imports found their
    // copies.
    EXPECT_EQ (userCategoryFolder().getNumberOfChildFiles (juce::File::findFiles), 2) << "Good and Packed only";
}

// Every "*.rqpreset" entry of a picked folder is in a count: a pipe and names that are not strict UTF-8 could not
// be read, as damaged files could not; a preset kept beside another of its name is counted as kept under a new name.
TEST_F (PresetDialogTests, AFolderImportCountsEveryPresetItMeets)
{
    // cleanUp.path is a std::filesystem path to Pack, used below to write files under raw byte
    // names.
    const auto pack = scratch.getChildFile ("Pack");
    const RawNamesFolder cleanUp (pack);
    // The USER Alpha holds cutoff 500 and Pack's Alpha holds 3000, so the import must keep Pack's
    // copy under a new name.
    setParam ("filter_cutoff", 500.0f);
    writePreset (userPresetFile ("Alpha"), "Alpha");
    setParam ("filter_cutoff", 3000.0f);
    writePreset (pack.getChildFile ("Alpha.rqpreset"), "Alpha");
    writePreset (pack.getChildFile ("Beta.rqpreset"), "Beta");
    // Four damaged presets in Pack.
    for (int i = 0; i < 4; ++i)
        pack.getChildFile ("Damaged_" + juce::String (i) + ".rqpreset").replaceWithText ("<Parameters");
    PipeFile pipe (pack.getChildFile ("Pipe.rqpreset"));
    ASSERT_TRUE (pipe.isReady());
    // Four files with raw byte names, written through std::filesystem, each holding valid preset
    // text.
    for (const auto* odd : { "\xc0\x80", "\xed\xa0\x80", "\xff", "\xe2\x28\xa1" })
        ASSERT_TRUE (writeRawFile (cleanUp.path / (std::string ("Odd") + odd + ".rqpreset"),
                                   "<Parameters _name=\"Odd\"/>"));
    // Eleven entries: Alpha, Beta, four damaged files, the pipe and four odd names.
    ASSERT_EQ (std::distance (std::filesystem::directory_iterator (cleanUp.path), {}), 11);

    // The import runs inside blocksReader, which must report false.
    EXPECT_FALSE (pipe.blocksReader ([&] { import ({ pack }); }));
    ASSERT_EQ (dialogs.messages.size(), 1u);
    // The 2 loaded are Alpha and Beta. The 9 that could not be read are the four damaged files,
    // the pipe and the four odd names. Alpha is the one kept under a new name.
    EXPECT_EQ (dialogs.messages[0], std::make_pair (juce::String ("Import complete"),
                                                    juce::String ("2 presets loaded from 1 folder(s).\n9 could not be read.\n"
                                                                  "1 from folder(s) kept under new names, as theirs were "
                                                                  "taken.")));
    // Alpha_2 holds Pack's Alpha beside the USER one.
    EXPECT_EQ (allFileNames (userCategoryFolder()), juce::StringArray ({ "Alpha.rqpreset", "Alpha_2.rqpreset", "Beta.rqpreset" }));

    // Again with the real message box: the copies are found, so the counts are the same, under the information icon.
    EditorDialogs::messageHook = nullptr;
    EXPECT_FALSE (pipe.blocksReader ([&] { import ({ pack }); }));
    ASSERT_TRUE (ui_test::waitUntil ([] { return openDialog() != nullptr; }));
    auto* shown = openDialog();
    EXPECT_EQ (shown->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    ui_test::writePng (ui_test::snapshot (*shown), "import-folder-with-every-count.png");
    juce::Component::SafePointer<juce::Component> closing (shown);
    shown->exitModalState (0);
    ASSERT_TRUE (ui_test::waitUntil ([&] { return closing == nullptr; }));
    // The second import added no file to USER.
    EXPECT_EQ (allFileNames (userCategoryFolder()).size(), 3);
}

// Names beginning with "~" are plain names: each lands in its own folder, never in a home folder or the working one.
TEST_F (PresetDialogTests, NamesBeginningWithATildeStayInTheirFolder)
{
    // UserFile::childOf builds each child path here for names that begin with a tilde.
    const auto single = UserFile::childOf (scratch, "~Tilde Lead.rqpreset");
    writePreset (single, "~Tilde Lead");
    const auto pack = scratch.getChildFile ("Pack");
    setParam ("filter_cutoff", 700.0f);
    ASSERT_TRUE (pack.createDirectory());
    writePreset (UserFile::childOf (pack, "~Packed.rqpreset"), "~Packed");
    import ({ single, pack });
    // The single file and the preset in Pack come from two folders, scratch and Pack.
    EXPECT_EQ (dialogs.messages.back().second, "2 presets loaded from 2 folder(s).");

    auto& dialog = openSaveDialog();
    dialog.getTextEditor ("name")->setText ("~Mine");
    pressKey (dialog, juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_EQ (dialogs.messages.size(), 1u) << "saved without a message";
    EXPECT_EQ (stripText(), "USER  /  ~Mine");
    EXPECT_EQ (allFileNames (userCategoryFolder()), juce::StringArray ({ "~Mine.rqpreset", "~Packed.rqpreset", "~Tilde Lead.rqpreset" }));

    // An export into a fresh folder must copy all three tilde names there and put nothing into the
    // working directory.
    const auto backup = scratch.getChildFile ("backup");
    ASSERT_TRUE (backup.createDirectory());
    openBrowser();
    showOnDesktop().click (button ("Export User Presets"));
    dialogs.answer ({ backup });
    EXPECT_EQ (dialogs.messages.back().second, "Exported 3 user presets.");
    EXPECT_EQ (allFileNames (backup), allFileNames (userCategoryFolder()));
    // Checks that no file of those names appeared in the working directory.
    for (const auto& name : allFileNames (backup))
        EXPECT_FALSE (UserFile::childOf (juce::File::getCurrentWorkingDirectory(), name).exists()) << name;
}

// A folder where the preset file goes (empty, full, or a link to one) is named as a folder, and stays: a save to USER
// and "+ New Preset" ask nothing first, as nothing can overwrite it; a save to disk says so; an export asks only
// about the files that differ and counts the folder apart.
TEST_F (PresetDialogTests, AFolderWhereThePresetFileGoesIsNamedAsAFolderAndStays)
{
    // The one message every case here expects, naming the path as a folder.
    const auto isAFolder = [] (const juce::File& file) {
        return std::make_pair (juce::String ("Preset Not Saved"),
                               "The preset was not saved: the path\n" + file.getFullPathName() + "\nis a folder.");
    };
    const auto elsewhere = scratch.getChildFile ("Elsewhere");
    const auto inUser = userPresetFile ("Taken");
    // Each case puts a folder at USER's Taken path. kept is a file inside it that must survive, or
    // a default File when there is none.
    const struct
    {
        const char* what;
        std::function<void()> make;
        juce::File kept; // a file inside that must stay
    } cases[] = {
        { "empty", [&] { inUser.createDirectory(); }, {} },
        { "full", [&] { inUser.createDirectory(); inUser.getChildFile ("inside").replaceWithText ("kept"); },
          inUser.getChildFile ("inside") },
        { "a link to one", [&] {
              // The link case makes a folder Elsewhere with a file in it, and a symbolic link at
              // the preset path leading to Elsewhere.
              elsewhere.getChildFile ("inside").create();
              inUser.getParentDirectory().createDirectory();
              // Called on elsewhere with inUser as the link to create, replacing anything already
              // there.
              elsewhere.createSymbolicLink (inUser, true);
          }, elsewhere.getChildFile ("inside") },
    };
    for (const auto& c : cases)
    {
        c.make();
        // A link to a folder counts as a folder here too.
        ASSERT_TRUE (inUser.isDirectory()) << c.what;
        dialogs.messages.clear();
        auto& dialog = openSaveDialog();
        dialog.getTextEditor ("name")->setText ("Taken");
        // Return saves to USER under the name Taken.
        pressKey (dialog, juce::KeyPress (juce::KeyPress::returnKey));
        settle();
        EXPECT_TRUE (dialogs.questions.empty()) << c.what << ": no overwrite is offered";
        EXPECT_EQ (dialogs.messages, decltype (dialogs.messages) (1, isAFolder (inUser))) << c.what;
        EXPECT_TRUE (inUser.isDirectory()) << c.what;
        // A default File means nothing was put inside the folder.
        EXPECT_TRUE (c.kept == juce::File() || c.kept.existsAsFile()) << c.what;
        // A link is removed with deleteFile alone, which leaves Elsewhere and its file. A real
        // folder is removed with its contents before the next case.
        ASSERT_TRUE (inUser.isSymbolicLink() ? inUser.deleteFile() : inUser.deleteRecursively());
    }

    // Init's path is a folder that holds a folder, so New Preset cannot write there.
    const auto init = userPresetFile ("Init");
    ASSERT_TRUE (init.getChildFile ("inside").createDirectory());
    openBrowser();
    showOnDesktop().click (button ("+ New Preset"));
    EXPECT_TRUE (dialogs.questions.empty());
    EXPECT_EQ (dialogs.messages.back(), isAFolder (init));
    EXPECT_TRUE (init.getChildFile ("inside").isDirectory());

    // The disk target chosen is itself a folder.
    const auto onDisk = scratch.getChildFile ("Empty.rqpreset");
    ASSERT_TRUE (onDisk.createDirectory());
    saveToDisk ("My Lead");
    dialogs.answer ({ onDisk });
    EXPECT_EQ (dialogs.messages.back(), isAFolder (onDisk));
    EXPECT_TRUE (onDisk.isDirectory());

    // Two USER presets. In the export folder, Lead's name is a folder and Pad's name is a file
    // with other contents.
    ASSERT_TRUE (writePreset (userPresetFile ("Lead"), "Lead"));
    ASSERT_TRUE (writePreset (userPresetFile ("Pad"), "Pad"));
    browser().refresh();
    const auto stick = scratch.getChildFile ("stick");
    ASSERT_TRUE (stick.getChildFile ("Lead.rqpreset").createDirectory());
    const auto olderPad = stick.getChildFile ("Pad.rqpreset");
    olderPad.replaceWithText ("older");
    openBrowser();
    showOnDesktop().click (button ("Export User Presets"));
    dialogs.answer ({ stick });
    // Only Pad differs and is asked about; Lead's folder is counted apart.
    ASSERT_EQ (dialogs.questions.size(), 1u);
    EXPECT_TRUE (dialogs.questions.back().question.text.startsWith ("1 of the user presets already have a file"))
        << "the folder is not offered for replacing";
    // Replace All replaces Pad and leaves the Lead folder in place.
    dialogs.answerQuestion (true);
    EXPECT_EQ (dialogs.messages.back(), std::make_pair (juce::String ("Export Complete"),
                                                        juce::String ("Exported 1 user presets.\n1 replaced, 1 not copied "
                                                                      "(that name is a folder there).")));
    EXPECT_TRUE (stick.getChildFile ("Lead.rqpreset").isDirectory());
    EXPECT_TRUE (olderPad.hasIdenticalContentTo (userPresetFile ("Pad")));
}

// Every save that leaves no preset file says why, and leaves the disk as it was; a good name still saves after.
TEST_F (PresetDialogTests, SavesThatLeaveNoFileSayWhyAndChangeNothing)
{
    // The tails of the two error texts; each case appends one of them to its name.
    const juce::String notAllowed = "\" is not allowed.\nA name cannot contain \"/\", \"\\\" or control characters.";
    const juce::String dots = "\" is not allowed.\nA name cannot be \".\" or \"..\".";
    // Names rejected before anything is written. The 247-character case leaves text empty, so only
    // its title is checked.
    const struct
    {
        juce::String name;
        juce::String text;
    } cases[] = {
        { "Lead/Pad", "The preset was not saved: the name \"Lead/Pad" + notAllowed },
        { "../escape", "The preset was not saved: the name \"../escape" + notAllowed },
        { "Back\\slash", "The preset was not saved: the name \"Back\\slash" + notAllowed },
        { ".", "The preset was not saved: the name \"." + dots },
        { " .. ", "The preset was not saved: the name \".." + dots },
        { juce::String::repeatedString ("x", 300),
          "The preset was not saved: the name is too long.\nA name can have at most 246 characters (fewer where it "
          "uses accented or other non-English letters)." },
        { juce::String::repeatedString ("x", 247), {} },
    };

    for (const auto& c : cases)
    {
        dialogs.messages.clear();
        auto& dialog = openSaveDialog();
        dialog.getTextEditor ("name")->setText (c.name);
        // Return saves to USER, and each case must end in one Preset Not Saved message.
        pressKey (dialog, juce::KeyPress (juce::KeyPress::returnKey));
        settle();
        ASSERT_EQ (dialogs.messages.size(), 1u) << c.name;
        EXPECT_EQ (dialogs.messages[0].first, "Preset Not Saved");
        if (c.text.isNotEmpty())
            EXPECT_EQ (dialogs.messages[0].second, c.text);
    }
    EXPECT_FALSE (userFolder().exists()) << "nothing was written anywhere";

    // The category folder cannot be made: a file stands in its place, and stays.
    userFolder().createDirectory();
    // A plain file sits where the USER folder must be.
    userCategoryFolder().replaceWithText ("not a folder");
    dialogs.messages.clear();
    auto& dialog = openSaveDialog();
    dialog.getTextEditor ("name")->setText ("My Lead");
    pressKey (dialog, juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0].second, "The preset was not saved: the folder\n" + userCategoryFolder().getFullPathName()
                                               + "\ncannot be created.");
    EXPECT_EQ (userCategoryFolder().loadFileAsString(), "not a folder");

    // The longest name that fits, once the folder can be made.
    userCategoryFolder().deleteFile();
    dialogs.messages.clear();
    // 246 characters, one fewer than the rejected 247.
    const auto longest = juce::String::repeatedString ("x", 246);
    auto& again = openSaveDialog();
    again.getTextEditor ("name")->setText (longest);
    pressKey (again, juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    // Saved into the newly made folder without any message.
    EXPECT_TRUE (dialogs.messages.empty());
    EXPECT_TRUE (userPresetFile (longest).existsAsFile());
}

TEST_F (PresetDialogTests, SaveToDiskStartsInAFolderThatExistsAndAFailedWriteSaysWhy)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // With documents gone, the suggestion falls back to the home folder and keeps the name
    // My_Lead.rqpreset.
    ASSERT_TRUE (documents.deleteRecursively());
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (saveToDisk ("My Lead").initialFileOrDirectory, home.getChildFile ("My_Lead.rqpreset"));

    // The user picks a file in a folder that has gone meanwhile.
    const auto target = scratch.getChildFile ("gone/My_Lead.rqpreset");
    // scratch/gone does not exist, so the save fails and must not create it.
    dialogs.answer ({ target });
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0], std::make_pair (juce::String ("Preset Not Saved"),
                                                    "The preset was not saved: the folder\n" + target.getParentDirectory().getFullPathName()
                                                        + "\ndoes not exist."));
    EXPECT_FALSE (target.getParentDirectory().exists());

    // A folder standing where the file would go.
    const auto taken = scratch.getChildFile ("Taken.rqpreset");
    // Taken.rqpreset is a folder with a file inside.
    taken.createDirectory();
    taken.getChildFile ("inside").replaceWithText ("kept");
    saveToDisk ("My Lead");
    dialogs.answer ({ taken });
    EXPECT_EQ (dialogs.messages.back().second,
               "The preset was not saved: the path\n" + taken.getFullPathName() + "\nis a folder.");
    EXPECT_TRUE (taken.isDirectory());

    // A free plain name still saves after the failures.
    saveToDisk ("My Lead");
    dialogs.answer ({ scratch.getChildFile ("Fine.rqpreset") });
    EXPECT_EQ (dialogs.messages.back().first, "Saved");
    // Makes the documents folder again, since this test deleted it.
    documents.createDirectory();
}

// A save asks before it replaces any file but the loaded entry's: a preset saved earlier under the typed name, a user
// preset of a factory preset's name, a file that lists under the same name as the loaded one. Cancel keeps the file.
// Re-saving the loaded preset asks nothing.
TEST_F (PresetDialogTests, SavingOverAnyFileButTheLoadedPresetsAsksFirst)
{
    // Opens the save dialog, types name over the offered one when given, and presses Return. An
    // empty name keeps the offered name, which is the loaded preset's.
    const auto saveAs = [this] (const juce::String& name) {
        auto& dialog = openSaveDialog();
        if (name.isNotEmpty())
            type (dialog, name);
        pressKey (dialog, juce::KeyPress (juce::KeyPress::returnKey));
        settle();
    };
    const auto cutoffIn = [] (const juce::File& file) {
        const auto root = PresetFile::read (file);
        return root != nullptr ? (float) root->getDoubleAttribute ("filter_cutoff") : -1.0f;
    };
    const auto myLead = userPresetFile ("My Lead");

    // The first save of My Lead is at 500, and the saved preset then plays. Saving again at 600
    // therefore replaces the loaded entry's own file without asking.
    setParam ("filter_cutoff", 500.0f);
    saveAs ("My Lead");
    EXPECT_EQ (stripText(), "USER  /  My Lead") << "the saved preset is what plays";
    setParam ("filter_cutoff", 600.0f);
    saveAs ({});
    EXPECT_TRUE (dialogs.questions.empty()) << "the loaded preset again";
    EXPECT_FLOAT_EQ (cutoffIn (myLead), 600.0f);

    // Another preset, then the earlier name typed.
    showOnDesktop().click (button (">"));
    // Stepping on loads another preset, so My Lead is no longer the loaded entry.
    const auto stepped = stripText();
    ASSERT_NE (stepped, "USER  /  My Lead");
    saveAs ("My Lead");
    ASSERT_EQ (dialogs.questions.size(), 1u);
    const auto& question = dialogs.questions[0].question;
    EXPECT_EQ (question.title, "File already exists");
    EXPECT_EQ (question.text, "There's already a file called: " + myLead.getFullPathName()
                                  + "\n\nIt holds the preset \"My Lead\". Are you sure you want to overwrite it?");
    EXPECT_EQ (question.yesButton, "Overwrite");
    EXPECT_EQ (question.noButton, "Cancel");
    // Cancel leaves My Lead at 600 and the strip on the stepped preset.
    dialogs.answerQuestion (false);
    EXPECT_FLOAT_EQ (cutoffIn (myLead), 600.0f);
    EXPECT_EQ (stripText(), stepped);

    // The factory "Choir Pad", saved under the name the dialog offers, over an earlier user "Choir Pad".
    setParam ("filter_cutoff", 700.0f);
    // A user Choir Pad at 700, beside the factory preset of the same name.
    const auto choirPad = userPresetFile ("Choir Pad");
    writePreset (choirPad, "Choir Pad");
    browser().refresh();
    const auto& presets = processor.presetManager.presets;
    const auto factory = std::find_if (presets.begin(), presets.end(),
                                       [] (const PresetEntry& e) { return e.isFactory && e.name == "Choir Pad"; });
    ASSERT_NE (factory, presets.end());
    // Loading the factory entry makes the dialog offer the name Choir Pad, whose USER file belongs
    // to the user, not to the loaded entry.
    ASSERT_TRUE (processor.presetManager.loadPreset ((int) (factory - presets.begin())));
    saveAs ({});
    ASSERT_EQ (dialogs.questions.size(), 2u);
    EXPECT_TRUE (dialogs.questions[1].question.text.contains ("It holds the preset \"Choir Pad\"."));
    dialogs.answerQuestion (false);
    EXPECT_FLOAT_EQ (cutoffIn (choirPad), 700.0f);

    // "My Lead.rqpreset" imported beside "My_Lead.rqpreset": both list as "My Lead". The first is loaded and
    // changed, and saved under the name offered, which is the other's file.
    setParam ("filter_cutoff", 1500.0f);
    // A second file, named with a space, imported into USER beside My_Lead.rqpreset.
    const auto spaced = scratch.getChildFile ("My Lead.rqpreset");
    writePreset (spaced, "My Lead");
    import ({ spaced });
    const auto importedCopy = userCategoryFolder().getChildFile ("My Lead.rqpreset");
    ASSERT_TRUE (importedCopy.existsAsFile());
    openBrowser();
    // Clicks the USER row, worked out as categoryRow would. In USER, patch row 1 is the imported
    // copy and row 2 is My_Lead.rqpreset.
    showOnDesktop().click ({ 190, 56 + 22 + browser().getCategories().indexOf ("USER") * 19 + 9 });
    ASSERT_EQ (presets[(size_t) browser().getPatches()[1]].file, importedCopy);
    ASSERT_EQ (presets[(size_t) browser().getPatches()[2]].file, myLead);
    // Loads the imported copy at visible row 1.
    showOnDesktop().click ({ 450, 56 + 22 + 1 * 19 + 9 });
    EXPECT_EQ (stripText(), "USER  /  My Lead");
    setParam ("filter_cutoff", 4000.0f);
    // The offered name My Lead saves to My_Lead.rqpreset, which is not the loaded file, so a
    // question comes. Cancel keeps both files.
    saveAs ({});
    ASSERT_EQ (dialogs.questions.size(), 3u);
    dialogs.answerQuestion (false);
    EXPECT_FLOAT_EQ (cutoffIn (myLead), 600.0f);
    EXPECT_FLOAT_EQ (cutoffIn (importedCopy), 1500.0f);

    // Overwrite replaces, and the replaced file's entry becomes the one that plays.
    saveAs ({});
    ASSERT_EQ (dialogs.questions.size(), 4u);
    // Overwrite writes 4000 into My_Lead.rqpreset and makes that file's entry the current one.
    dialogs.answerQuestion (true);
    EXPECT_FLOAT_EQ (cutoffIn (myLead), 4000.0f);
    EXPECT_EQ (presets[(size_t) processor.presetManager.currentIndex].file, myLead);
    // The loaded entry's file is now the save target, so no question is asked.
    saveAs ({});
    EXPECT_EQ (dialogs.questions.size(), 4u) << "re-saving the loaded preset asks nothing";
    EXPECT_TRUE (dialogs.messages.size() == 1u) << "only the import's message";
}

// A folder import or any rebuild of the list leaves the strip on the entry that plays, wherever it now stands.
TEST_F (PresetDialogTests, AfterAnImportTheStripStillNamesThePlayingEntry)
{
    // Armada Bass is found by name. updatePresetDisplay refreshes the strip after the direct load.
    const auto& manager = processor.presetManager;
    const auto armada = std::find_if (manager.presets.begin(), manager.presets.end(),
                                      [] (const PresetEntry& e) { return e.name == "Armada Bass"; });
    ASSERT_NE (armada, manager.presets.end());
    processor.presetManager.loadPreset ((int) (armada - manager.presets.begin()));
    editor->updatePresetDisplay();
    ASSERT_EQ (stripText(), "BASS  /  Armada Bass");

    // Importing a folder rebuilds the list, which may move entries, and the strip must still name
    // Armada Bass.
    const auto folder = scratch.getChildFile ("Pack");
    writePreset (folder.getChildFile ("Zed.rqpreset"), "Zed");
    import ({ folder });
    EXPECT_EQ (stripText(), "BASS  /  Armada Bass");

    // A user preset that plays, with presets listed before it by the next import.
    const auto zed = std::find_if (manager.presets.begin(), manager.presets.end(),
                                   [] (const PresetEntry& e) { return e.name == "Zed"; });
    ASSERT_NE (zed, manager.presets.end());
    // Zed now plays. Alpha and Beta, imported next, list before it.
    processor.presetManager.loadPreset ((int) (zed - manager.presets.begin()));
    const auto single = scratch.getChildFile ("Alpha.rqpreset");
    writePreset (single, "Alpha");
    writePreset (folder.getChildFile ("Beta.rqpreset"), "Beta");
    import ({ folder, single });
    EXPECT_EQ (stripText(), "USER  /  Zed");
    // currentIndex follows Zed's entry to wherever it now stands.
    EXPECT_EQ (manager.presets[(size_t) manager.currentIndex].file, userCategoryFolder().getChildFile ("Zed.rqpreset"));
}

TEST_F (PresetDialogTests, CancelledImportLeavesEverythingAsItWas)
{
    auto& window = showOnDesktop();
    openBrowser();
    window.click ({ 190, 56 + 22 + 2 * 19 + 9 }); // the third category
    // Escape closes the browser with the third category still selected.
    key (juce::KeyPress (juce::KeyPress::escapeKey));
    const auto strip = stripText();

    import ({});
    EXPECT_TRUE (dialogs.messages.empty());
    EXPECT_EQ (browser().getSelectedCategory(), 2) << "no refresh";
    EXPECT_EQ (stripText(), strip);
}

// Save under a new name, close the editor, open a new one, and load the preset from the browser.
TEST_F (PresetDialogTests, SavedPresetComesBackThroughTheBrowser)
{
    // Entry 40 is loaded, then three parameters are changed, so the saved values are not just
    // entry 40's.
    processor.presetManager.loadPreset (40);
    setParam ("filter_cutoff", 1234.0f);
    setParam ("osc2_level", 0.33f);
    setParam ("fx4_param2", 0.61f);
    const auto saved = allParameterValues();

    auto& dialog = openSaveDialog();
    dialog.getTextEditor ("name")->setText ("Round Trip");
    pressKey (dialog, juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    // Only the editor closes; the processor and the saved file remain.
    closeEditor();

    // Init changes the values, as the ASSERT_NE checks, so the later load has to bring them back.
    processor.presetManager.loadInitPreset();
    ASSERT_NE (allParameterValues(), saved);
    userPresetFile ("Init").deleteFile();

    openEditor();
    openBrowser();
    auto& window = showOnDesktop();
    // USER's row index, counted from the top of the unscrolled column.
    const int user = browser().getCategories().indexOf ("USER");
    ASSERT_GE (user, 0);
    window.click ({ 190, 56 + 22 + user * 19 + 9 });
    // Finds the row of the patch named Round Trip; if there are several, the last match wins.
    int row = -1;
    for (size_t i = 0; i < browser().getPatches().size(); ++i)
        if (processor.presetManager.presets[(size_t) browser().getPatches()[i]].name == "Round Trip")
            row = (int) i;
    ASSERT_GE (row, 0) << "listed under USER";
    window.click ({ 450, 56 + 22 + row * 19 + 9 });

    EXPECT_FALSE (browser().isVisible());
    EXPECT_EQ (stripText(), "USER  /  Round Trip");
    const auto loaded = allParameterValues();
    // Each saved value must come back within a relative tolerance of 1e-4 times its size, and
    // never less than 1e-4. So a cutoff of 1234 allows 0.1234, and an osc2_level of 0.33 allows
    // 0.0001.
    for (const auto& [id, value] : saved)
        EXPECT_NEAR (loaded.at (id), value, 1.0e-4f * std::max (1.0f, std::abs (value))) << id;
}
