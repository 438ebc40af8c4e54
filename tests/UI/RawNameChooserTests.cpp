// The editor's real choosers opened on folders that hold names which are not UTF-8, as a user's Documents, Music
// or Desktop may: the chooser lists them under names with U+FFFD, nothing is written or read past a string (these
// tests run in the sanitizer build), and picking such a name loses nothing. The framework's chooser takes no
// file its listed name does not reach: IMPORT then imports what was picked, never the folder around it.
#include "PresetUiFixture.h"

#include "common/RawFileNames.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
enum class Chooser
{
    import,
    loadWav,
    saveToDisk,
    exportUserPresets
};

const char* const chooserNames[] = { "Import", "LoadWav", "SaveToDisk", "ExportUserPresets" };
const char* const stemNames[] = { "EuroSign", "Apostrophe", "OverlongG" };

void PrintTo (Chooser chooser, std::ostream* out) { *out << chooserNames[static_cast<int> (chooser)]; }

using Case = std::tuple<Chooser, int>;

// The raw name of each stem the table picks: the two, then an overlong form.
std::string pickedStem (int index)
{
    return index < 2 ? raw_names::codePageStems()[(size_t) index] : raw_names::everyBadStem().front();
}

juce::String listedName (const std::string& raw)
{
    const auto listed = juce::String::fromUTF8 (raw.data(), (int) raw.size());
    EXPECT_EQ (raw_names::whyNotTheNameFor (raw, listed.toStdString()), "") << listed;
    return listed;
}

juce::File startFolder (Chooser chooser)
{
    switch (chooser)
    {
        case Chooser::loadWav: return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
        case Chooser::exportUserPresets: return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
        case Chooser::import:
        case Chooser::saveToDisk: break;
    }
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::Component* modalWindow()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && modal->isShowing() && modal->getPeer() != nullptr ? modal : nullptr;
}

// What IMPORT says of one picked preset it could not read, and of the start folder's good preset and its bad names.
const juce::String unreadablePick ("0 presets loaded from 0 folder(s).\n1 could not be read.");

juce::String startFolderImported()
{
    return "1 presets loaded from 1 folder(s).\n" + juce::String ((int) raw_names::everyBadStem().size())
         + " could not be read.";
}

std::vector<std::string> sorted (std::vector<std::string> names)
{
    std::sort (names.begin(), names.end());
    return names;
}
} // namespace

// The chooser's start folder holds every bad name; a derived fixture says which chooser before this sets up.
class RawNameChooserFixture : public PresetUiFixture
{
protected:
    void SetUp() override
    {
        PresetUiFixture::SetUp();
        EditorDialogs::chooserHook = nullptr; // the framework's own chooser; messages are still caught
        folder = startFolder (chooser);
        placeNames();
    }

    void TearDown() override
    {
        for (int i = 0; i < 10 && juce::Component::getCurrentlyModalComponent() != nullptr; ++i)
            juce::Component::getCurrentlyModalComponent()->exitModalState (0);
        EXPECT_TRUE (ui_test::waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
        EXPECT_TRUE (ui_test::deliverPostedMessages());
        PresetUiFixture::TearDown();
        raw_names::removeAll (raw_names::pathOf (folder));
        folder.createDirectory();
    }

    // Every bad form as a file of the chooser's kind; on the desktop also as folders, which the export lists.
    void placeNames()
    {
        const auto where = raw_names::pathOf (folder);
        const auto extension = chooser == Chooser::loadWav ? std::string (".wav") : std::string (".rqpreset");
        for (const auto& stem : raw_names::everyBadStem())
        {
            rawFiles.push_back ({ where / (stem + extension), "bytes of " + stem });
            if (chooser == Chooser::exportUserPresets)
                rawFiles.push_back ({ where / stem / "Inside.rqpreset", "inside " + stem });
        }
        for (const auto& [path, bytes] : rawFiles)
            ASSERT_TRUE (raw_names::writeFile (path, bytes));
        if (chooser == Chooser::exportUserPresets)
            ASSERT_TRUE (folder.getChildFile ("Kept").createDirectory());
        else if (chooser != Chooser::loadWav)
            ASSERT_TRUE (writePreset (folder.getChildFile ("Good.rqpreset"), "Good"));
    }

    // What the chooser must list: the bad names under U+FFFD (the export picks folders, and the framework cannot
    // reach a folder of such a name to see that it is one), and the good entries.
    std::vector<std::string> expectedListing() const
    {
        if (chooser == Chooser::exportUserPresets)
            return { "Kept" };
        std::vector<std::string> names;
        if (chooser != Chooser::loadWav)
            names.push_back ("Good.rqpreset");
        for (const auto& raw : rawFiles)
            names.push_back (listedName (raw.first.filename().string()).toStdString());
        return sorted (names);
    }

    void openChooser()
    {
        auto& window = showOnDesktop();
        switch (chooser)
        {
            case Chooser::import: window.click (button ("IMPORT")); break;
            case Chooser::loadWav: window.click (button ("LOAD WAV")); break;
            case Chooser::saveToDisk:
                window.click (button ("SAVE"));
                if (auto* save = dynamic_cast<juce::AlertWindow*> (modalWindow()))
                {
                    save->getTextEditor ("name")->setText ("mine");
                    clickIn (*save, "Save to Disk");
                }
                break;
            case Chooser::exportUserPresets:
                addUserPresets (1);
                browser().refresh();
                openBrowser();
                window.click (button ("Export User Presets"));
                break;
        }
        ASSERT_TRUE (ui_test::waitUntil ([this] {
            dialog = dynamic_cast<juce::FileChooserDialogBox*> (modalWindow());
            return dialog != nullptr;
        })) << "no chooser opened";
        chooserBrowser = ui_test::findFirst<juce::FileBrowserComponent> (*dialog);
        ASSERT_NE (chooserBrowser, nullptr);
        fileList = dynamic_cast<juce::FileListComponent*> (chooserBrowser->getDisplayComponent());
        ASSERT_NE (fileList, nullptr);
        EXPECT_EQ (chooserBrowser->getRoot(), folder);
    }

    // The names in the chooser's list once its thread has read the whole folder and the list has laid out a row
    // for each. The thread says it is done before it posts its last change, so the rows are what is waited for.
    std::vector<std::string> listing()
    {
        auto& contents = fileList->directoryContentsList;
        EXPECT_TRUE (ui_test::waitUntil ([this, &contents] {
            const auto* rows = fileList->getViewport()->getViewedComponent();
            return ! contents.isStillLoading() && rows->getHeight() == contents.getNumFiles() * fileList->getRowHeight();
        })) << "never loaded";
        std::vector<std::string> names;
        for (int i = 0; i < contents.getNumFiles(); ++i)
            names.push_back (contents.getFile (i).getFileName().toStdString());
        return sorted (names);
    }

    void clickIn (juce::Component& window, const juce::String& buttonText)
    {
        auto* target = ui_test::findButton (window, buttonText);
        ASSERT_NE (target, nullptr) << buttonText;
        ui_test::clickInWindow (window, *target);
        ui_test::deliverPostedMessages();
    }

    // The row listing `name`, once it is what a click on its middle meets, as the user sees it; null when never.
    juce::Component* rowOnScreen (const juce::String& name)
    {
        const auto& contents = fileList->directoryContentsList;
        int row = 0;
        while (row < contents.getNumFiles() && contents.getFile (row).getFileName() != name)
            ++row;
        EXPECT_LT (row, contents.getNumFiles()) << name << " is not listed";
        if (row == contents.getNumFiles())
            return nullptr;
        fileList->scrollToEnsureRowIsOnscreen (row);
        juce::Component* rowComponent = nullptr;
        EXPECT_TRUE (ui_test::waitUntil ([this, row, &rowComponent] {
            rowComponent = fileList->getComponentForRowNumber (row);
            if (rowComponent == nullptr)
                return false;
            auto* hit = dialog->getComponentAt (ui_test::boundsIn (*dialog, *rowComponent).getCentre());
            return hit != nullptr && (hit == rowComponent || rowComponent->isParentOf (hit));
        })) << name << " has no row on the screen";
        return rowComponent;
    }

    // A click on the row, Ctrl held to add it to the rows picked before.
    void clickRow (const juce::String& name, juce::ModifierKeys keys = {})
    {
        auto* rowComponent = rowOnScreen (name);
        if (rowComponent == nullptr)
            return;
        ui_test::clickInWindow (*dialog, *rowComponent, keys);
        EXPECT_TRUE (ui_test::waitUntil ([this, &name] {
            for (int i = 0; i < fileList->getNumSelectedFiles(); ++i)
                if (fileList->getSelectedFile (i).getFileName() == name)
                    return true;
            return false;
        })) << "the row was not selected";
    }

    // Two clicks on the row, as fast as a double-click.
    void doubleClickRow (const juce::String& name)
    {
        if (auto* rowComponent = rowOnScreen (name))
            for (int click = 0; click < 2; ++click)
                ui_test::clickInWindow (*dialog, *rowComponent);
        ui_test::deliverPostedMessages();
    }

    // Typed into the chooser's file name box, key by key, then Return.
    void typeName (const juce::String& name)
    {
        auto* box = ui_test::findFirst<juce::TextEditor> (*chooserBrowser);
        ASSERT_NE (box, nullptr);
        box->grabKeyboardFocus();
        box->selectAll();
        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
            dialog->getPeer()->handleKeyPress (juce::KeyPress (static_cast<int> (*p), {}, *p));
        EXPECT_EQ (box->getText(), name);
        dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        ui_test::deliverPostedMessages();
    }

    bool chooserIsOpen() const { return dialog != nullptr && modalWindow() == dialog.getComponent(); }

    std::pair<juce::String, juce::String> waitForMessage()
    {
        EXPECT_TRUE (ui_test::waitUntil ([this] { return ! dialogs.messages.empty(); })) << "no message";
        return dialogs.messages.empty() ? std::pair<juce::String, juce::String>() : dialogs.messages.front();
    }

    std::vector<std::string> userPresetFiles() const
    {
        std::vector<std::string> names;
        for (const auto& file : userFolder().findChildFiles (juce::File::findFiles, true, "*"))
            names.push_back (file.getFileName().toStdString());
        return sorted (names);
    }

    void expectRawFilesKept() const
    {
        for (const auto& [path, bytes] : rawFiles)
            EXPECT_EQ (raw_names::readFile (path), bytes) << juce::String::fromUTF8 (path.c_str());
    }

    Chooser chooser = Chooser::import;
    int stemIndex = 0;
    juce::File folder;
    std::vector<std::pair<std::filesystem::path, std::string>> rawFiles;
    juce::Component::SafePointer<juce::FileChooserDialogBox> dialog;
    juce::FileBrowserComponent* chooserBrowser = nullptr;
    juce::FileListComponent* fileList = nullptr;
};

class RawNameChooserTable : public RawNameChooserFixture, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        std::tie (chooser, stemIndex) = GetParam();
        RawNameChooserFixture::SetUp();
    }
};

TEST_P (RawNameChooserTable, ListsTheNamesAndAPickLosesNothing)
{
    openChooser();
    if (HasFatalFailure())
        return;
    EXPECT_EQ (listing(), expectedListing());
    if (chooser == Chooser::import && stemIndex == 0)
        ui_test::writePng (ui_test::snapshot (*dialog), "import-chooser-with-names-not-utf8.png");

    const auto extension = chooser == Chooser::loadWav ? ".wav" : ".rqpreset";
    const auto picked = listedName (pickedStem (stemIndex) + extension);
    switch (chooser)
    {
        case Chooser::import:
            // The framework cannot take the file and would answer with the folder it shows: the pick is what
            // is imported, and it could not be read.
            clickRow (picked);
            EXPECT_EQ (chooserBrowser->getSelectedFile (0), folder);
            clickIn (*dialog, "Open");
            EXPECT_EQ (waitForMessage(), std::make_pair (juce::String ("Import complete"), unreadablePick));
            EXPECT_EQ (userPresetFiles(), std::vector<std::string>()) << "nothing but the pick is imported";
            break;
        case Chooser::loadWav:
        {
            const auto table = param ("osc1_table");
            auto* open = ui_test::findButton (*dialog, "Open");
            ASSERT_NE (open, nullptr);
            clickRow (picked);
            EXPECT_FALSE (open->isEnabled()) << "a file its name does not reach";
            typeName (picked);
            EXPECT_TRUE (chooserIsOpen()) << "Return opened what the chooser cannot reach";
            clickIn (*dialog, "Cancel");
            EXPECT_TRUE (ui_test::waitUntil ([] { return modalWindow() == nullptr; }));
            EXPECT_TRUE (dialogs.messages.empty());
            EXPECT_EQ (param ("osc1_table"), table);
            break;
        }
        case Chooser::saveToDisk:
            // A name typed as listed is a new file beside the one the bytes name.
            clickRow (picked);
            EXPECT_EQ (chooserBrowser->getSelectedFile (0), folder.getChildFile ("mine.rqpreset")) << "the offered name stays";
            typeName (picked);
            EXPECT_EQ (waitForMessage(), std::make_pair (juce::String ("Saved"),
                                                         "Preset saved to:\n" + folder.getChildFile (picked).getFullPathName()));
            EXPECT_NE (PresetFile::read (folder.getChildFile (picked)), nullptr);
            break;
        case Chooser::exportUserPresets:
            // The export's pick is the folder it shows: the desktop.
            clickIn (*dialog, "Choose");
            EXPECT_EQ (waitForMessage(), std::make_pair (juce::String ("Export Complete"),
                                                         juce::String ("Exported 1 user presets.")));
            EXPECT_TRUE (folder.getChildFile ("P00.rqpreset").existsAsFile());
            break;
    }
    expectRawFilesKept();
}

// Each chooser that shows files with each name picked; the export shows folders alone, and picks the desktop.
std::vector<Case> everyCase()
{
    std::vector<Case> cases;
    for (const auto chooser : { Chooser::import, Chooser::loadWav, Chooser::saveToDisk })
        for (int stem = 0; stem < 3; ++stem)
            cases.emplace_back (chooser, stem);
    cases.emplace_back (Chooser::exportUserPresets, 0);
    return cases;
}

INSTANTIATE_TEST_SUITE_P (EveryChooser, RawNameChooserTable, ::testing::ValuesIn (everyCase()),
                          [] (const ::testing::TestParamInfo<Case>& info) {
                              const auto chooser = std::get<0> (info.param);
                              return std::string (chooserNames[static_cast<int> (chooser)])
                                   + (chooser == Chooser::exportUserPresets ? "" : stemNames[std::get<1> (info.param)]);
                          });

namespace
{
// Ways to pick in the import chooser, beside the bad name the issue was found with.
enum class Pick
{
    theBadRow,
    aGoodRowThenTheBadRow,
    theBadRowAndAGoodRow,
    theBadRowDoubleClicked,
    noRow,
    theBadRowThenASubfolderOpened
};

struct PickCase
{
    const char* name;
    Pick pick;
    juce::String message;
    std::vector<std::string> imported;
};

void PrintTo (const PickCase& pickCase, std::ostream* out) { *out << pickCase.name; }
} // namespace

// IMPORT imports the rows picked: a row the framework cannot open is reported as a file that could not be read,
// and never brings in the folder it lies in or a file picked before it. Open with no row picked imports the folder.
class RawNameImportPickTable : public RawNameChooserFixture, public ::testing::WithParamInterface<PickCase>
{
};

TEST_P (RawNameImportPickTable, ImportsOnlyWhatWasPicked)
{
    const auto& pickCase = GetParam();
    const auto subfolder = folder.getChildFile ("Sub");
    if (pickCase.pick == Pick::theBadRowThenASubfolderOpened)
        ASSERT_TRUE (writePreset (subfolder.getChildFile ("Inner.rqpreset"), "Inner"));
    openChooser();
    if (HasFatalFailure())
        return;
    listing();
    const auto bad = listedName (pickedStem (0) + ".rqpreset");

    switch (pickCase.pick)
    {
        case Pick::theBadRow: clickRow (bad); break;
        case Pick::aGoodRowThenTheBadRow:
            clickRow ("Good.rqpreset");
            clickRow (bad);
            break;
        case Pick::theBadRowAndAGoodRow:
            clickRow (bad);
            clickRow ("Good.rqpreset", juce::ModifierKeys::ctrlModifier);
            EXPECT_EQ (fileList->getNumSelectedFiles(), 2);
            break;
        case Pick::theBadRowDoubleClicked: doubleClickRow (bad); break;
        case Pick::noRow: break;
        case Pick::theBadRowThenASubfolderOpened:
            clickRow (bad);
            doubleClickRow ("Sub");
            EXPECT_TRUE (ui_test::waitUntil ([&] { return chooserBrowser->getRoot() == subfolder; }));
            listing();
            break;
    }
    if (pickCase.pick == Pick::theBadRow)
        ui_test::writePng (ui_test::snapshot (*dialog), "import-chooser-bad-row-picked.png");
    if (chooserIsOpen())
        clickIn (*dialog, "Open");

    EXPECT_EQ (waitForMessage(), std::make_pair (juce::String ("Import complete"), pickCase.message));
    EXPECT_EQ (userPresetFiles(), pickCase.imported);
    expectRawFilesKept();
}

INSTANTIATE_TEST_SUITE_P (
    EveryPick, RawNameImportPickTable,
    ::testing::Values (
        PickCase { "TheBadRow", Pick::theBadRow, unreadablePick, {} },
        PickCase { "AGoodRowThenTheBadRow", Pick::aGoodRowThenTheBadRow, unreadablePick, {} },
        PickCase { "TheBadRowAndAGoodRow", Pick::theBadRowAndAGoodRow,
                   "1 presets loaded from 1 folder(s).\n1 could not be read.", { "Good.rqpreset" } },
        PickCase { "TheBadRowDoubleClicked", Pick::theBadRowDoubleClicked, unreadablePick, {} },
        PickCase { "NoRow", Pick::noRow, startFolderImported(), { "Good.rqpreset" } },
        PickCase { "TheBadRowThenASubfolderOpened", Pick::theBadRowThenASubfolderOpened,
                   "1 presets loaded from 1 folder(s).", { "Inner.rqpreset" } }),
    [] (const ::testing::TestParamInfo<PickCase>& info) { return std::string (info.param.name); });
