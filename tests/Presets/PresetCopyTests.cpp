// Imports, exports and saves on a volume that fills: each copy replaces a file only with a whole one, and a failed
// one leaves every file as it was and is counted as such. Names as long as file systems hold still copy, and
// temporary files are never listed as presets.
#include "PresetTestFolders.h"

#include "OutsideInput/UserFile.h"
#include "UI/PresetExport.h"
#include "common/FileSizeLimit.h"
#include "common/FolderListing.h"

namespace
{
class PresetCopyTest : public PresetTestFolders
{
protected:
    juce::File userCategory() const { return userFolder().getChildFile ("USER"); }

    static PresetExport::Result exportInto (const PresetManager& manager, const juce::File& folder, bool replace)
    {
        EXPECT_TRUE (folder.createDirectory());
        return PresetExport::run (PresetExport::plan (manager.presets, folder), replace);
    }
};
} // namespace

TEST_F (PresetCopyTest, CopiesThatCannotBeWrittenLeaveEveryPresetAsItWas)
{
    const auto user = writeFile (userCategory().getChildFile ("Foo.rqpreset"), presetText ("osc1_level=\"0.7\""));
    const auto incoming = writeFile (root.getChildFile ("incoming/New.rqpreset"), presetText ("osc1_level=\"0.2\""));
    const auto stick = root.getChildFile ("stick");
    const auto olderBackup = writeFile (stick.getChildFile ("Foo.rqpreset"), presetText ("osc1_level=\"0.1\""));
    const auto empty = root.getChildFile ("empty stick");
    auto manager = makeManager();

    for (const rlim_t limit : { 0, 16 })
    {
        PresetExport::Result replaced, fresh;
        {
            const FileSizeLimit full (limit);
            ASSERT_TRUE (full.isActive());
            replaced = exportInto (*manager, stick, true);
            fresh = exportInto (*manager, empty, true);
            EXPECT_EQ (manager->importFile (incoming), juce::File()) << limit;
            EXPECT_EQ (manager->importFromFolder (incoming.getParentDirectory()), 0) << limit;
            EXPECT_FALSE (manager->savePreset ("Foo", "USER")) << limit;
        }

        EXPECT_EQ (PresetExport::describe (replaced), "Exported 0 user presets.\n1 could not be written.") << limit;
        EXPECT_EQ (PresetExport::describe (fresh), "Exported 0 user presets.\n1 could not be written.") << limit;
        EXPECT_TRUE (PresetExport::wroteNothing (replaced));
        EXPECT_EQ (olderBackup.loadFileAsString(), presetText ("osc1_level=\"0.1\"")) << "the older backup stays";
        EXPECT_EQ (allFileNames (stick), juce::StringArray ({ "Foo.rqpreset" }));
        EXPECT_TRUE (allFileNames (empty).isEmpty());
        EXPECT_EQ (user.loadFileAsString(), presetText ("osc1_level=\"0.7\""));
        EXPECT_EQ (allFileNames (userCategory()), juce::StringArray ({ "Foo.rqpreset" })) << "no import and no temporary";
    }

    EXPECT_NE (manager->importFile (incoming), juce::File());
    EXPECT_EQ (PresetExport::describe (exportInto (*manager, stick, true)), "Exported 1 user presets.\n1 replaced.");
    EXPECT_TRUE (olderBackup.hasIdenticalContentTo (user));
}

// A source that cannot be read any more when it is copied is told apart from a target that cannot be written.
TEST_F (PresetCopyTest, AnExportCountsSourcesThatCannotBeReadApart)
{
    const auto a = writeFile (userCategory().getChildFile ("A.rqpreset"), presetText ({}));
    const auto b = writeFile (userCategory().getChildFile ("B.rqpreset"), presetText ({}));
    const auto manager = makeManager();
    const auto folder = root.getChildFile ("backup");
    ASSERT_TRUE (folder.createDirectory());
    const auto plan = PresetExport::plan (manager->presets, folder);
    ASSERT_TRUE (b.deleteFile());

    const auto some = PresetExport::run (plan, true);
    EXPECT_EQ (PresetExport::describe (some), "Exported 1 user presets.\n1 copied, 1 could not be read.");
    EXPECT_FALSE (PresetExport::wroteNothing (some));

    ASSERT_TRUE (a.deleteFile());
    const auto none = PresetExport::run (PresetExport::plan (manager->presets, root.getChildFile ("other")), true);
    EXPECT_EQ (none.copied + none.failures.unreadable, 0) << "missing files are not planned";
    EXPECT_FALSE (PresetExport::wroteNothing (none)) << "nothing to export is no failure";
    ASSERT_TRUE (root.getChildFile ("other").createDirectory());
    const auto unread = PresetExport::run (plan, false);
    EXPECT_EQ (PresetExport::describe (unread), "Exported 0 user presets.\n2 could not be read.");
    EXPECT_TRUE (PresetExport::wroteNothing (unread));

    PresetExport::Result skippedOnly;
    skippedOnly.skipped = 2;
    EXPECT_FALSE (PresetExport::wroteNothing (skippedOnly));
    PresetExport::Result blockedOnly;
    blockedOnly.blocked = 1;
    EXPECT_TRUE (PresetExport::wroteNothing (blockedOnly)) << "a folder in the way of the only copy";
}

// The temporary file a copy goes through has a short name of its own, so names as long as file systems hold
// import and export as they are.
TEST_F (PresetCopyTest, FilesWithTheLongestNamesImportAndExport)
{
    for (const int nameBytes : { 240, 249, 255 })
    {
        const auto fileName = juce::String::repeatedString ("L", nameBytes - 9) + ".rqpreset";
        // Written in place: the framework's own replaceWithText goes through a longer temporary name.
        const auto source = root.getChildFile ("incoming").getChildFile (fileName);
        ASSERT_TRUE (source.getParentDirectory().createDirectory());
        {
            juce::FileOutputStream output (source);
            ASSERT_TRUE (output.openedOk()) << nameBytes;
            output << presetText ({});
        }
        auto manager = makeManager();

        EXPECT_NE (manager->importFile (source), juce::File()) << nameBytes;
        EXPECT_TRUE (userCategory().getChildFile (fileName).hasIdenticalContentTo (source)) << nameBytes;
        manager->refresh();
        const auto backup = root.getChildFile ("backup");
        EXPECT_EQ (exportInto (*manager, backup, true).copied, 1) << nameBytes;
        EXPECT_TRUE (backup.getChildFile (fileName).hasIdenticalContentTo (source)) << nameBytes;

        ASSERT_TRUE (userFolder().deleteRecursively() && backup.deleteRecursively());
    }
}

// A temporary file left by a crash, or one another instance is writing, is not a preset: it is neither listed
// nor imported, and it is left where it is.
TEST_F (PresetCopyTest, TemporaryFilesAreNeitherListedNorImportedNorDeleted)
{
    const auto leftoverName = juce::String (UserFile::temporaryPrefix) + "0123456789abcdef" + UserFile::temporarySuffix;
    writeFile (userCategory().getChildFile ("Real.rqpreset"), presetText ({}));
    const auto leftover = writeFile (userCategory().getChildFile (leftoverName), presetText ({}));
    const auto pack = root.getChildFile ("Pack");
    writeFile (pack.getChildFile ("Packed.rqpreset"), presetText ({}));
    const auto packLeftover = writeFile (pack.getChildFile (leftoverName), presetText ({}));

    auto manager = makeManager();
    const auto userNames = [&manager] {
        juce::StringArray names;
        for (const auto& entry : manager->presets)
            if (entry.category == "USER")
                names.add (entry.file.getFileName());
        return names;
    };
    EXPECT_EQ (userNames(), juce::StringArray ({ "Real.rqpreset" }));
    EXPECT_EQ (manager->importFromFolder (pack), 1);
    manager->refresh();
    EXPECT_EQ (userNames(), juce::StringArray ({ "Packed.rqpreset", "Real.rqpreset" }));
    EXPECT_TRUE (leftover.existsAsFile() && packLeftover.existsAsFile());
}
