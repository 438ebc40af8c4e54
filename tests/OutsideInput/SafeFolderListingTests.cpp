// Folder listings that never let the framework read a name: the same order and choice as the framework's listing
// on names it can read, and names that are not strict UTF-8 passed over in the user folder and in imports.
#include "Presets/PresetTestFolders.h"
#include "OutsideInput/SafeFolderListing.h"
#include "UI/PresetExport.h"
#include "common/BadUtf8.h"
#include "common/PipeFile.h"
#include "common/RawNames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
void writeRaw (const std::filesystem::path& file, const std::string& bytes) { ASSERT_TRUE (writeRawFile (file, bytes)); }

juce::StringArray namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add (file.getFileName());
    return names;
}

juce::Array<juce::File> frameworkListing (const juce::File& folder, int whatToLookFor, const juce::String& wildcard)
{
    auto found = folder.findChildFiles (whatToLookFor, false, wildcard, juce::File::FollowSymlinks::yes);
    std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return found;
}

class SafeFolderListingTest : public PresetTestFolders
{
protected:
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all (pathOf (root), error);
        PresetTestFolders::TearDown();
    }

    // One file and one folder named with each bad form, in `folder`.
    static void addBadNames (const std::filesystem::path& folder, const juce::String& content)
    {
        for (const auto& form : badUtf8Forms())
        {
            writeRaw (folder / ("bad" + form.bytes + ".rqpreset"), content.toStdString());
            writeRaw (folder / ("bad" + form.bytes) / "Inside.rqpreset", content.toStdString());
        }
    }
};
} // namespace

TEST_F (SafeFolderListingTest, ListsWhatTheFrameworkListsInItsOrder)
{
    const auto folder = root.getChildFile ("listing");
    for (const auto* name : { "b/x", "A/x", ".hidden/x", "c.rqpreset/x" })
        writeFile (folder.getChildFile (name), "x");
    for (const auto* name : { "x.rqpreset", "Y.rqpreset", ".h.rqpreset", "z.RQPRESET", "other.txt", "B.rqpreset",
                              "a.rqpreset.txt", "caf\xc3\xa9.rqpreset" })
        writeFile (folder.getChildFile (juce::String::fromUTF8 (name)), "x");
    ASSERT_TRUE (folder.getChildFile ("A").createSymbolicLink (folder.getChildFile ("linked-folder"), true));
    ASSERT_TRUE (folder.getChildFile ("x.rqpreset").createSymbolicLink (folder.getChildFile ("linked.rqpreset"), true));
    ASSERT_TRUE (folder.getChildFile ("gone").createSymbolicLink (folder.getChildFile ("dangling.rqpreset"), true));

    const auto folders = SafeFolderListing::subfolders (folder);
    EXPECT_EQ (namesOf (folders), juce::StringArray ({ ".hidden", "A", "b", "c.rqpreset", "linked-folder" }));
    EXPECT_EQ (folders, frameworkListing (folder, juce::File::findDirectories, "*"));

    const auto files = SafeFolderListing::files (folder, "*.rqpreset");
    EXPECT_EQ (files, frameworkListing (folder, juce::File::findFiles, "*.rqpreset"));
    EXPECT_EQ (namesOf (files).joinIntoString (","),
               juce::String::fromUTF8 (".h.rqpreset,B.rqpreset,caf\xc3\xa9.rqpreset,dangling.rqpreset,linked.rqpreset,"
                                       "x.rqpreset,Y.rqpreset,z.RQPRESET"));
    EXPECT_TRUE (SafeFolderListing::files (folder.getChildFile ("missing"), "*").isEmpty());
    EXPECT_TRUE (SafeFolderListing::subfolders (folder.getChildFile ("x.rqpreset")).isEmpty());
}

TEST_F (SafeFolderListingTest, TheUserFolderScanPassesOverNamesThatAreNotStrictUtf8)
{
    const auto user = pathOf (userFolder());
    const auto preset = presetText ("osc1_level=\"0.1\"");
    writeFile (userFolder().getChildFile ("USER/Good.rqpreset"), preset);
    writeFile (userFolder().getChildFile (juce::String::fromUTF8 ("USER/Caf\xc3\xa9.rqpreset")), preset);
    addBadNames (user / "USER", preset);
    addBadNames (user, preset); // category folders too

    auto manager = makeManager();
    juce::StringArray listed;
    for (size_t i = 109; i < manager->presets.size(); ++i)
        listed.add (manager->presets[i].category + "/" + manager->presets[i].name);
    EXPECT_EQ (listed.joinIntoString (","), juce::String::fromUTF8 ("USER/Caf\xc3\xa9,USER/Good"));

    // The names passed over are counted where they match: files only, never the folders of the same names.
    for (const auto& [wildcard, count] : { std::pair { "*.rqpreset", 17 }, { "*", 17 }, { "*.txt", 0 }, { "bad*", 17 } })
    {
        int passedOver = 0;
        SafeFolderListing::files (userFolder().getChildFile ("USER"), wildcard, &passedOver);
        EXPECT_EQ (passedOver, count) << wildcard;
    }
}

// Every preset file a folder import meets is in a count: one with a name that is not strict UTF-8 could not be
// read. Loose files beside subfolders are not read, so they are in none.
TEST_F (SafeFolderListingTest, AnImportCountsNamesThatAreNotStrictUtf8AsUnreadable)
{
    const auto preset = presetText ("osc1_level=\"0.1\"");
    const auto withSubfolders = root.getChildFile ("with-subfolders");
    writeFile (withSubfolders.getChildFile ("PADS/Good.rqpreset"), preset);
    addBadNames (pathOf (withSubfolders), preset);
    addBadNames (pathOf (withSubfolders.getChildFile ("PADS")), preset);

    // Its only subfolders cannot be named, so the folder's own files are read.
    const auto looseOnly = root.getChildFile ("loose");
    writeFile (looseOnly.getChildFile ("Loose.rqpreset"), presetText ("osc1_level=\"0.2\""));
    addBadNames (pathOf (looseOnly), preset);

    auto manager = makeManager();
    for (const auto& folder : { withSubfolders, looseOnly })
    {
        PresetImport import;
        EXPECT_EQ (manager->importFromFolder (folder, &import), 1) << folder.getFileName();
        EXPECT_EQ (import.failures.unreadable, (int) badUtf8Forms().size()) << folder.getFileName();
        EXPECT_EQ (import.failures.unwritable, 0);
    }
    EXPECT_EQ (namesOf (SafeFolderListing::files (userFolder().getChildFile ("USER"), "*")),
               juce::StringArray ({ "Good.rqpreset", "Loose.rqpreset" }));
}

// USER files that no listing shows (a pipe, a name that is not strict UTF-8) are no preset the export can copy,
// and it says how many it left behind.
TEST_F (SafeFolderListingTest, AnExportCountsTheUserFilesItCannotRead)
{
    const auto user = userFolder().getChildFile ("USER");
    writeFile (user.getChildFile ("Good.rqpreset"), presetText ({}));
    addBadNames (pathOf (user), presetText ({}));
    PipeFile pipe (user.getChildFile ("Pipe.rqpreset"));
    ASSERT_TRUE (pipe.isReady());
    const auto manager = makeManager();
    const auto backup = root.getChildFile ("backup");
    ASSERT_TRUE (backup.createDirectory());

    PresetExport::Result result;
    EXPECT_FALSE (pipe.blocksReader ([&] { result = PresetExport::run (PresetExport::plan (manager->presets, backup), true); }));
    EXPECT_EQ (PresetExport::describe (result), "Exported 1 user presets.\n1 copied, 18 could not be read.");
    EXPECT_FALSE (PresetExport::wroteNothing (result));
    EXPECT_EQ (namesOf (SafeFolderListing::files (backup, "*")), juce::StringArray ({ "Good.rqpreset" }));
}

// The framework's file browser lists folders itself, and a file picked there carries the raw bytes of its name.
// A surrogate is one such name the framework's strings hold without overrunning: its file is not read, so no
// copy is written under that name into USER, where no listing would show it.
TEST_F (SafeFolderListingTest, AFilePickedUnderANameThatIsNotStrictUtf8IsNotImported)
{
    const auto folder = pathOf (root) / "picked";
    const std::string surrogate = "\xed\xa0\x80";
    writeRaw (folder / ("A" + surrogate + ".rqpreset"), presetText ("osc1_level=\"0.1\"").toStdString());
    writeRaw (folder / ("Folder" + surrogate) / "Inside.rqpreset", presetText ("osc1_level=\"0.1\"").toStdString());
    const auto raw = [] (const std::filesystem::path& path) { return juce::File (juce::CharPointer_UTF8 (path.c_str())); };

    auto manager = makeManager();
    EXPECT_EQ (manager->importFile (raw (folder / ("A" + surrogate + ".rqpreset"))), juce::File());
    EXPECT_EQ (manager->importFromFolder (raw (folder / ("Folder" + surrogate))), 0);
    EXPECT_FALSE (std::filesystem::exists (pathOf (userFolder()) / "USER"));
}
