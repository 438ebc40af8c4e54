/*
 * Tests how a PresetManager lists presets, keeps its current entry, loads, steps, saves and
 * imports them. Factory entries come first, then user entries. The factory entries come from a
 * factory folder found above a start directory, or from the embedded bank of 109 texts when no
 * folder is found. Each test builds a manager with makeManager, with or without a start folder,
 * and writes preset files under root or userFolder(). It then checks the list, currentIndex and
 * the values the host plays. With no factory folder the user entries begin at index 109, which is
 * why so many indices below are 109 or above.
 */
#include "PresetTestFolders.h"

#include "common/FileSizeLimit.h"
#include "Presets/PresetFile.h"

#include <functional>
#include <tuple>

namespace
{
using PresetManagerTest = PresetTestFolders;

// Joins each entry's category and name with "/" in list order, so one string list can check both
// the sorting and the naming.
juce::StringArray names (const PresetManager& manager)
{
    juce::StringArray result;
    for (const auto& entry : manager.presets)
        result.add (entry.category + "/" + entry.name);
    return result;
}

// Relies on OSTREL_SOURCE_DIR naming the source tree; the test that uses this asserts the result
// is a directory before it copies anything.
juce::File committedFactoryFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("OSTREL_SOURCE_DIR", {})).getChildFile ("Resources/Presets/factory");
}
} // namespace

// Trace: with 11 levels the start is tree11/d/…/d, 11 deep, and the factory folder under tree11 is
// found, giving the single KIT entry; with 12 levels it is not found and the 109 embedded entries
// are listed instead.
TEST_F (PresetManagerTest, FactoryFolderIsFoundUpToElevenFoldersAboveTheStart)
{
    // Each case builds its own "tree<levels>" folder, so a factory folder written for one case
    // cannot be found from another.
    for (const auto& [levels, found] : { std::pair { 0, true }, { 11, true }, { 12, false } })
    {
        const auto top = root.getChildFile ("tree" + juce::String (levels));
        auto start = top;
        for (int i = 0; i < levels; ++i)
            start = start.getChildFile ("d");
        ASSERT_TRUE (start.createDirectory());
        writeFile (top.getChildFile ("Resources/Presets/factory/KIT/Only_One.rqpreset"), presetText ("osc1_level=\"0.3\""));

        const auto manager = makeManager (start);
        // The front entry is a factory one in both outcomes, the single file's entry or the first
        // embedded one.
        EXPECT_EQ (manager->presets.size(), found ? 1u : 109u) << levels;
        EXPECT_EQ (manager->presets.front().isFactory, true);
    }
}

// Copies the committed factory folder below "kit" so the folder path and the embedded texts can be
// compared entry by entry.
TEST_F (PresetManagerTest, FactoryFolderGivesTheSameBankAsTheEmbeddedTexts)
{
    ASSERT_TRUE (committedFactoryFolder().isDirectory()) << "OSTREL_SOURCE_DIR must name the source tree";
    ASSERT_TRUE (committedFactoryFolder().copyDirectoryTo (root.getChildFile ("kit/Resources/Presets/factory")));

    const auto fromFolder = makeManager (root.getChildFile ("kit"));
    const auto embedded = makeManager();
    ASSERT_EQ (fromFolder->presets.size(), embedded->presets.size());

    // Files are listed by path ignoring case, so "Synthwave_Dream" comes before "Synth_King_Pad" ('W' < '_').
    for (size_t i = 1; i < fromFolder->presets.size(); ++i)
        EXPECT_LT (fromFolder->presets[i - 1].file.getFullPathName().compareIgnoreCase (fromFolder->presets[i].file.getFullPathName()), 0);

    // The two lists are ordered differently, by file path on one side, so each folder entry is
    // matched to an embedded one by name before its category, sub-category and values are
    // compared.
    for (const auto& a : fromFolder->presets)
    {
        const auto match = std::find_if (embedded->presets.begin(), embedded->presets.end(),
                                         [&a] (const PresetEntry& e) { return e.name == a.name; });
        ASSERT_NE (match, embedded->presets.end()) << a.name;
        const auto& b = *match;
        EXPECT_EQ (a.category, b.category);
        EXPECT_EQ (a.subCategory, b.subCategory);
        EXPECT_TRUE (a.isFactory);
        EXPECT_TRUE (a.file.existsAsFile());
        EXPECT_EQ (a.values, b.values) << a.name;
    }
}

// A factory folder that exists but is empty yields an empty list, with no fall-back to the
// embedded bank.
TEST_F (PresetManagerTest, AnExistingFactoryFolderIsUsedEvenWhenEmptyOrFlat)
{
    ASSERT_TRUE (root.getChildFile ("empty/Resources/Presets/factory").createDirectory());
    EXPECT_TRUE (makeManager (root.getChildFile ("empty"))->presets.empty());

    // Files lying straight in the factory folder take the folder's own name, "factory", as their
    // category.
    writeFile (root.getChildFile ("flat/Resources/Presets/factory/b_one.rqpreset"), presetText ({}));
    writeFile (root.getChildFile ("flat/Resources/Presets/factory/A_two.rqpreset"), "not a preset");
    const auto flat = makeManager (root.getChildFile ("flat"));
    ASSERT_EQ (flat->presets.size(), 2u);
    // Sorted ignoring case, A_two comes before b_one. The unparsable file is named from its file
    // name with the underscore made a space, "A two"; the parsed one takes its stored name "T".
    EXPECT_EQ (names (*flat), juce::StringArray ({ "factory/A two", "factory/T" }));

    // The file that does not parse is still listed, with no values; loading it fails.
    EXPECT_TRUE (flat->presets[0].values.empty());
    EXPECT_FALSE (flat->loadPreset (0));
}

// Only files one level down, in a category folder, are listed: Loose.rqpreset at the top,
// USER/deeper/Hidden and notes.txt are skipped, so 109 + 3 = 112.
TEST_F (PresetManagerTest, UserFolderListsOneLevelOfCategoryFoldersSortedIgnoringCase)
{
    writeFile (userFolder().getChildFile ("USER/Bass_2.rqpreset"), "never opened");
    writeFile (userFolder().getChildFile ("Leads/b.rqpreset"), presetText ({}));
    writeFile (userFolder().getChildFile ("Leads/A.rqpreset"), presetText ({}));
    writeFile (userFolder().getChildFile ("Loose.rqpreset"), presetText ({}));
    writeFile (userFolder().getChildFile ("USER/deeper/Hidden.rqpreset"), presetText ({}));
    writeFile (userFolder().getChildFile ("USER/notes.txt"), "");

    const auto manager = makeManager();
    ASSERT_EQ (manager->presets.size(), 112u);
    const std::vector<PresetEntry> user (manager->presets.begin() + 109, manager->presets.end());

    // Categories sort ignoring case, so "Leads" comes before "USER", and inside Leads "A" comes
    // before "b".
    EXPECT_EQ (user[0].name, "A");
    EXPECT_EQ (user[0].category, "Leads");
    EXPECT_EQ (user[1].name, "b");
    // Bass_2 does not parse, so its name comes from the file name ("Bass 2") and it lists with
    // empty values, as in the factory case.
    EXPECT_EQ (user[2].name, "Bass 2");
    EXPECT_EQ (user[2].category, "USER");
    EXPECT_TRUE (user[2].subCategory.isEmpty());
    EXPECT_FALSE (user[2].isFactory);
    EXPECT_TRUE (user[2].values.empty());
}

// Entries added before the current one move it; the rebuilt list still has the same entry current: a file's by its
// file, an embedded one's by name and category. When the entry's file has gone there is no current entry, and the
// sound keeps the name it was loaded under.
TEST_F (PresetManagerTest, RefreshKeepsTheSameEntryCurrent)
{
    // The kit starts with one factory file, KIT/M, and one user file, USER/Zed, so the list is
    // KIT/M, USER/Zed.
    const auto kit = root.getChildFile ("kit");
    const auto factory = kit.getChildFile ("Resources/Presets/factory");
    writeFile (factory.getChildFile ("KIT/M.rqpreset"), presetText ({}));
    writeFile (userFolder().getChildFile ("USER/Zed.rqpreset"), presetText ({}));
    // Files from a folder are named by their stored name, "T" for all of these: the file tells them apart.
    const auto current = [] (const PresetManager& m) {
        // Entries read from files are all named "T", so for them the file name is compared instead
        // of the entry name.
        const auto& entry = m.presets[(size_t) m.currentIndex];
        return entry.category + "/" + (entry.file != juce::File() ? entry.file.getFileNameWithoutExtension() : entry.name);
    };

    auto fromFolder = makeManager (kit);
    ASSERT_TRUE (fromFolder->loadPreset (0));
    // KIT/A sorts before KIT/M, so after the refresh M is at index 1, and the current index must
    // follow it there.
    writeFile (factory.getChildFile ("KIT/A.rqpreset"), presetText ({}));
    fromFolder->refresh();
    EXPECT_EQ (current (*fromFolder), "KIT/M") << "a factory file, moved down by one";

    // The list is now KIT/A, KIT/M, USER/Zed, so index 2 is Zed.
    ASSERT_TRUE (fromFolder->loadPreset (2));
    ASSERT_EQ (current (*fromFolder), "USER/Zed");
    // The category "Leads" sorts before "USER", so the new file pushes Zed from index 2 to 3.
    writeFile (userFolder().getChildFile ("Leads/B.rqpreset"), presetText ({}));
    fromFolder->refresh();
    EXPECT_EQ (current (*fromFolder), "USER/Zed") << "a user file, moved down by a new category";

    auto embedded = makeManager();
    // Refreshing the embedded bank changes nothing, so entry 40 keeps both its index and its name
    // and category.
    ASSERT_TRUE (embedded->loadPreset (40));
    const auto name = current (*embedded);
    embedded->refresh();
    EXPECT_EQ (current (*embedded), name);
    EXPECT_EQ (embedded->currentIndex, 40);

    // Index 3 is Zed. Once its file is deleted the list shrinks to KIT/A, KIT/M, Leads/B and no
    // entry is current, while playingEntry() still reports what was loaded.
    ASSERT_TRUE (fromFolder->loadPreset (3));
    ASSERT_TRUE (userFolder().getChildFile ("USER/Zed.rqpreset").deleteFile());
    fromFolder->refresh();
    EXPECT_EQ (fromFolder->presets.size(), 3u);
    EXPECT_EQ (fromFolder->currentIndex, -1);
    ASSERT_NE (fromFolder->playingEntry(), nullptr);
    EXPECT_EQ (fromFolder->playingEntry()->category + "/" + fromFolder->playingEntry()->name, "USER/Zed");

    // A factory file that now holds another sound is no longer the playing entry either.
    ASSERT_TRUE (fromFolder->loadPreset (1));
    // KIT/M's file now holds other values than were loaded from it, so the refresh matches no
    // current entry even though the path is still listed.
    writeFile (factory.getChildFile ("KIT/M.rqpreset"), presetText ("osc1_level=\"0.3\""));
    fromFolder->refresh();
    EXPECT_EQ (fromFolder->currentIndex, -1);

    // Nothing loaded yet: the index keeps its number, clamped into the list.
    auto untouched = makeManager();
    untouched->currentIndex = 150;
    untouched->refresh();
    EXPECT_EQ (untouched->currentIndex, (int) untouched->presets.size() - 1);
}

// A file that no longer holds what was loaded from it is another preset, before any rebuild too: saving over it asks.
TEST_F (PresetManagerTest, SavingOverTheLoadedFileAsksOnceItHoldsSomethingElse)
{
    // Alpha sorts first among the user files, so it is entry 109 and Bravo is entry 110.
    const auto alpha = writeFile (userFolder().getChildFile ("USER/Alpha.rqpreset"), presetText ("filter_cutoff=\"500\""));
    const auto bravo = writeFile (userFolder().getChildFile ("USER/Bravo.rqpreset"), presetText ("filter_cutoff=\"1500\""));
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPreset (109));
    ASSERT_EQ (manager->presets[109].file, alpha);
    EXPECT_FALSE (manager->savingReplacesAnotherPreset ("Alpha", "USER"));

    // Moving Bravo over Alpha changes the bytes at the loaded path, and saving as "Alpha" asks at
    // once, before any refresh.
    ASSERT_TRUE (bravo.moveFileTo (alpha));
    EXPECT_TRUE (manager->savingReplacesAnotherPreset ("Alpha", "USER"));
    manager->refresh();
    EXPECT_EQ (manager->currentIndex, -1);
    EXPECT_TRUE (manager->savingReplacesAnotherPreset ("Alpha", "USER"));

    // Saving rewrites Alpha with what plays; pointing the current entry back at that file makes a
    // further save under the same name not ask.
    ASSERT_TRUE (manager->savePreset ("Alpha", "USER"));
    manager->setCurrentToFile (alpha);
    EXPECT_EQ (manager->currentIndex, 109);
    EXPECT_FALSE (manager->savingReplacesAnotherPreset ("Alpha", "USER")) << "saved from the sound that plays";
}

TEST_F (PresetManagerTest, LoadingOutsideTheListOrAMissingFileFails)
{
    // Gone is the only user file, so it is the last entry, at index 109.
    const auto file = writeFile (userFolder().getChildFile ("USER/Gone.rqpreset"), presetText ("osc1_level=\"0.1\""));
    auto manager = makeManager();
    const auto last = (int) manager->presets.size() - 1;
    ASSERT_TRUE (manager->loadPreset (3));

    // Indices outside 0 to last are refused and change nothing, so entry 3 stays current.
    EXPECT_FALSE (manager->loadPreset (-1));
    EXPECT_FALSE (manager->loadPreset (last + 1));
    EXPECT_EQ (manager->currentIndex, 3);

    ASSERT_TRUE (file.deleteFile());
    const auto before = normalisedValues();
    PresetManager::LoadFailure failure;
    // The failure names the entry and its file and says why it failed, while the parameter values
    // stay as they were.
    EXPECT_FALSE (manager->loadPreset (last, &failure));
    EXPECT_EQ (manager->currentIndex, 3) << "the entry that plays stays current";
    EXPECT_EQ (normalisedValues(), before);
    EXPECT_EQ (failure.name, "Gone");
    EXPECT_EQ (failure.file, file);
    EXPECT_EQ (failure.problem, ReadProblem::Kind::missing);
}

// Each reason a listed file cannot be loaded is told apart; the sound and the current entry stay.
TEST_F (PresetManagerTest, AFailedLoadSaysWhy)
{
    const auto user = userFolder().getChildFile ("USER");
    writeFile (user.getChildFile ("A.rqpreset"), presetText ("osc1_level=\"0.1\""));
    const auto target = writeFile (user.getChildFile ("B.rqpreset"), presetText ("osc1_level=\"0.2\""));
    auto manager = makeManager();
    // A is entry 109 and B, the target, is entry 110.
    ASSERT_TRUE (manager->loadPreset (109));

    // The cases run in order on the same target, and each one starts from what the last one left.
    const struct
    {
        const char* what;
        std::function<void()> make;
        ReadProblem::Kind problem;
    } cases[] = {
        { "damaged", [&] { target.replaceWithText ("<Parameters"); }, ReadProblem::Kind::notUsable },
        { "a saved state", [&] { target.replaceWithText ("<Parameters><PARAM/></Parameters>"); }, ReadProblem::Kind::notUsable },
        { "too large", [&] { target.replaceWithText (juce::String::repeatedString (" ", (int) PresetFile::maxDocumentBytes + 1)); },
          ReadProblem::Kind::tooLarge },
        { "a folder", [&] { target.deleteFile(); target.createDirectory(); }, ReadProblem::Kind::notRegularFile },
        { "vanished", [&] { target.deleteRecursively(); }, ReadProblem::Kind::missing },
    };

    const auto before = normalisedValues();
    for (const auto& c : cases)
    {
        c.make();
        PresetManager::LoadFailure failure;
        // Each failure keeps entry 109 current and leaves the sound as it was.
        EXPECT_FALSE (manager->loadPreset (110, &failure)) << c.what;
        EXPECT_EQ (failure.problem, c.problem) << c.what;
        EXPECT_EQ (failure.name, "B") << c.what;
        EXPECT_EQ (manager->currentIndex, 109) << c.what;
        EXPECT_EQ (normalisedValues(), before) << c.what;
    }
}

// A step that fails leaves the playing entry current; the next step in either direction goes on from the entry it
// tried, so a damaged preset never blocks the way. Any other load starts the steps from the playing entry again.
TEST_F (PresetManagerTest, SteppingGoesOnPastAPresetThatFailsToLoad)
{
    // The user entries are A at 109, the damaged B at 110 and C at 111.
    const auto user = userFolder().getChildFile ("USER");
    writeFile (user.getChildFile ("A.rqpreset"), presetText ("osc1_level=\"0.1\""));
    writeFile (user.getChildFile ("B.rqpreset"), "<Parameters");
    writeFile (user.getChildFile ("C.rqpreset"), presetText ("osc1_level=\"0.3\""));
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPreset (109));

    PresetManager::LoadFailure failure;
    // The step to B fails and leaves A current, but the next step starts from B's index, so it
    // reaches C.
    EXPECT_FALSE (manager->nextPreset (&failure));
    EXPECT_EQ (failure.name, "B");
    EXPECT_EQ (manager->currentIndex, 109);
    EXPECT_TRUE (manager->nextPreset());
    EXPECT_EQ (manager->currentIndex, 111);
    EXPECT_FLOAT_EQ (host.realValue ("osc1_level"), 0.3f);

    // From C the step back to B fails; the one after goes on from B and reaches A.
    EXPECT_FALSE (manager->previousPreset());
    EXPECT_EQ (manager->currentIndex, 111);
    EXPECT_TRUE (manager->previousPreset());
    EXPECT_EQ (manager->currentIndex, 109);

    // The browser's pick of the damaged one fails; stepping starts from the playing entry, A.
    EXPECT_FALSE (manager->loadPreset (110));
    EXPECT_FALSE (manager->nextPreset());
    EXPECT_FALSE (manager->loadPreset (110));
    EXPECT_TRUE (manager->previousPreset());
    EXPECT_EQ (manager->currentIndex, 108);
}

// Stepping wraps at both ends: next from the last entry gives 0, and previous from 0 gives the
// last.
TEST_F (PresetManagerTest, SteppingWrapsAtBothEnds)
{
    auto manager = makeManager();
    const auto last = (int) manager->presets.size() - 1;

    ASSERT_TRUE (manager->loadPreset (last));
    manager->nextPreset();
    EXPECT_EQ (manager->currentIndex, 0);
    manager->previousPreset();
    EXPECT_EQ (manager->currentIndex, last);
    manager->previousPreset();
    EXPECT_EQ (manager->currentIndex, last - 1);

    // With an empty list, stepping in either direction must leave the list empty.
    ASSERT_TRUE (root.getChildFile ("empty/Resources/Presets/factory").createDirectory());
    auto empty = makeManager (root.getChildFile ("empty"));
    empty->nextPreset();
    empty->previousPreset();
    EXPECT_TRUE (empty->presets.empty());
}

TEST_F (PresetManagerTest, ASavedPresetIsListedOnlyAfterARefresh)
{
    auto manager = makeManager();
    // The category "user" is saved into the USER folder, and the space in the name becomes an
    // underscore in the file name.
    ASSERT_TRUE (manager->savePreset ("Lead 1", "user"));
    EXPECT_TRUE (userFolder().getChildFile ("USER/Lead_1.rqpreset").existsAsFile());
    // Saving writes the file but leaves the list alone until a refresh.
    EXPECT_EQ (manager->presets.size(), 109u);

    manager->refresh();
    ASSERT_EQ (manager->presets.size(), 110u);
    EXPECT_EQ (manager->presets.back().name, "Lead 1");
    EXPECT_EQ (manager->presets.back().category, "USER");
}

// Only One, Two and Three are copied: Broken does not read, and Loose is skipped because the
// folder has subfolders.
TEST_F (PresetManagerTest, ImportCopiesReadablePresetsIntoUserSoTheySurviveARefresh)
{
    const auto source = root.getChildFile ("import");
    writeFile (source.getChildFile ("A/One.rqpreset"), presetText ("osc1_level=\"0.11\""));
    writeFile (source.getChildFile ("A/Two.rqpreset"), presetText ("osc1_level=\"0.22\""));
    writeFile (source.getChildFile ("B/Three.rqpreset"), presetText ("osc1_level=\"0.33\""));
    writeFile (source.getChildFile ("B/Broken.rqpreset"), "<Parameters");
    writeFile (source.getChildFile ("Loose.rqpreset"), presetText ({}));

    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPreset (5));
    EXPECT_EQ (manager->importFromFolder (source), 3);
    EXPECT_EQ (manager->currentIndex, 5) << "the entry that plays stays current";
    // Without a refresh the copies follow the embedded bank in import order; the refresh then
    // sorts them by name ignoring case.
    EXPECT_EQ (names (*manager).joinIntoString (",").fromFirstOccurrenceOf ("STAB/Techno Hit,", false, false),
               "USER/One,USER/Two,USER/Three");

    // The broken file is no preset, and loose files are not read when the folder has subfolders.
    EXPECT_FALSE (userFolder().getChildFile ("USER/Broken.rqpreset").exists());
    EXPECT_FALSE (userFolder().getChildFile ("USER/Loose.rqpreset").exists());

    manager->refresh();
    const auto listed = names (*manager);
    EXPECT_EQ (juce::StringArray (listed.strings.getRawDataPointer() + 109, listed.size() - 109),
               juce::StringArray ({ "USER/One", "USER/Three", "USER/Two" }));

    const auto three = std::find_if (manager->presets.begin(), manager->presets.end(), [] (const PresetEntry& e) { return e.name == "Three"; });
    ASSERT_NE (three, manager->presets.end());
    // Loading the imported copy plays the value from its source file, so the copy holds the
    // source's content.
    ASSERT_TRUE (manager->loadPreset ((int) (three - manager->presets.begin())));
    EXPECT_FLOAT_EQ (host.realValue ("osc1_level"), 0.33f);
}

// A preset already in USER with the same bytes is counted and not copied again; a different one of the same name
// stays, and the import takes the next free numbered name, so no preset of either side is lost.
TEST_F (PresetManagerTest, ImportKeepsBothPresetsWhenNamesClash)
{
    // The two Lead files hold the same bytes, while the three Bass files each hold a different
    // value.
    const auto first = root.getChildFile ("first"), second = root.getChildFile ("second");
    writeFile (first.getChildFile ("Bass.rqpreset"), presetText ("osc1_level=\"0.1\""));
    writeFile (first.getChildFile ("Lead.rqpreset"), presetText ("osc1_level=\"0.2\""));
    writeFile (second.getChildFile ("X/Bass.rqpreset"), presetText ("osc1_level=\"0.3\""));
    writeFile (second.getChildFile ("Y/Bass.rqpreset"), presetText ("osc1_level=\"0.4\""));
    writeFile (second.getChildFile ("Y/Lead.rqpreset"), presetText ("osc1_level=\"0.2\""));
    const auto user = userFolder().getChildFile ("USER");

    auto manager = makeManager();
    // Trace: first copies Bass and Lead. In second, X/Bass becomes Bass_2, Y/Bass becomes Bass_3
    // and Y/Lead matches Lead, so the count is 3 with two new files.
    EXPECT_EQ (manager->importFromFolder (first), 2);
    EXPECT_EQ (manager->importFromFolder (second), 3);
    // Every file of second now matches a USER file byte for byte, so the count is still 3 and
    // nothing is copied.
    EXPECT_EQ (manager->importFromFolder (second), 3) << "importing again copies nothing and lists nothing twice";
    // Importing the folder above USER meets the same four files and counts them, without adding
    // them to the list again.
    EXPECT_EQ (manager->importFromFolder (user.getParentDirectory()), 4) << "the user folder itself";
    EXPECT_EQ (manager->presets.size(), 109u + 4u);

    const std::pair<const char*, const char*> expected[] {
        { "Bass", "0.1" }, { "Bass_2", "0.3" }, { "Bass_3", "0.4" }, { "Lead", "0.2" } };
    EXPECT_EQ (user.findChildFiles (juce::File::findFiles, false).size(), 4);
    for (const auto& [name, level] : expected)
        EXPECT_TRUE (user.getChildFile (juce::String (name) + ".rqpreset").loadFileAsString().contains (level)) << name;

    manager->refresh();
    const auto listed = names (*manager);
    EXPECT_EQ (juce::StringArray (listed.strings.getRawDataPointer() + 109, listed.size() - 109),
               juce::StringArray ({ "USER/Bass", "USER/Bass 2", "USER/Bass 3", "USER/Lead" }));
}

// One import over several folders remembers the names it met, and still finds what a search from "Same" upwards
// finds: the first numbered file holding the same bytes, else the first free name, past a gap and past a folder.
TEST_F (PresetManagerTest, OneImportOfManyPresetsOfOneNameTakesTheNamesASearchWouldTake)
{
    // Same_5 is a directory, so the name search must skip it like a taken name.
    const auto level = [] (const char* value) { return presetText ("osc1_level=\"" + juce::String (value) + "\""); };
    const auto user = userFolder().getChildFile ("USER");
    const auto first = root.getChildFile ("first"), second = root.getChildFile ("second");
    const std::tuple<juce::File, const char*, const char*> files[] {
        { user, "Same", "0.1" },       { user, "Same_2", "0.2" },     { user, "Same_4", "0.4" },
        { first, "1/Same", "0.2" },    { first, "2/Same", "0.3" },    { second, "1/Same", "0.4" },
        { second, "2/Same", "0.1" },   { second, "3/Same", "0.3" },   { second, "4/Same", "0.6" },
    };
    for (const auto& [folder, name, value] : files)
        writeFile (folder.getChildFile (juce::String (name) + ".rqpreset"), level (value));
    ASSERT_TRUE (user.getChildFile ("Same_5.rqpreset").createDirectory());

    auto manager = makeManager();
    PresetImport import;
    // Trace for first: 1/Same (0.2) matches Same_2, and 2/Same (0.3) takes the first free name,
    // Same_3.
    EXPECT_EQ (manager->importFromFolder (first, &import), 2);
    // Trace for second: 0.4 matches Same_4, past Same_3; 0.1 matches Same itself; 0.3 matches the
    // Same_3 this same import wrote; and 0.6 skips the Same_5 folder to take Same_6.
    EXPECT_EQ (manager->importFromFolder (second, &import), 4);
    // Every file except the 0.1 one was placed under a numbered name: 0.2, 0.3, 0.4, 0.3 and 0.6
    // make 5.
    EXPECT_EQ (import.renamed, 5) << "all but the one found as Same itself";
    EXPECT_FALSE (import.failures.anyFailed());

    const std::pair<const char*, const char*> expected[] {
        { "Same", "0.1" }, { "Same_2", "0.2" }, { "Same_3", "0.3" }, { "Same_4", "0.4" }, { "Same_6", "0.6" } };
    EXPECT_EQ (user.getNumberOfChildFiles (juce::File::findFiles), 5);
    for (const auto& [name, value] : expected)
        EXPECT_EQ (user.getChildFile (juce::String (name) + ".rqpreset").loadFileAsString(), level (value)) << name;
    EXPECT_TRUE (user.getChildFile ("Same_5.rqpreset").isDirectory());
    // The three USER files listed at start (Same, Same_2, Same_4) plus the two new copies (Same_3,
    // Same_6).
    EXPECT_EQ (manager->presets.size(), 109u + 3u + 2u) << "the new copies listed once, the files found not again";
}

TEST_F (PresetManagerTest, InitTwiceLeavesOneSustainingInitPresetAsTheCurrentEntry)
{
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPreset (7));
    // A second Init reuses the first Init's entry instead of adding another.
    manager->loadInitPreset();
    manager->loadInitPreset();

    int inits = 0;
    for (const auto& entry : manager->presets)
        inits += entry.name == "Init" ? 1 : 0;

    ASSERT_EQ (inits, 1);
    const auto& current = manager->presets[(size_t) manager->currentIndex];
    EXPECT_EQ (current.name, "Init");
    EXPECT_EQ (current.category, "USER");

    const std::pair<const char*, float> expected[] = {
        { "master_volume", 0.5f }, { "osc1_level", 0.5f },  { "filter_cutoff", 20000.0f }, { "env2_sustain", 1.0f },
        { "env2_decay", 1.0f },    { "env1_sustain", 0.0f }, { "env1_attack", 0.001f },     { "voice_poly", 1.0f },
        { "voice_pitch_bend", 1.0f }, { "filter_type", 0.0f }, { "osc2_level", 0.0f },       { "fx3_type", 0.0f },
    };
    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (host.realValue (id), value) << id;
}

// "Init" whose file cannot be written is still what plays: an entry of the list only, current until a rebuild after
// another entry was loaded; a second "Init" finds it.
TEST_F (PresetManagerTest, InitThatCannotBeSavedIsListedWhileItPlays)
{
    userFolder().createDirectory();
    // A plain file named USER stands where the category folder should be, so Init cannot be
    // written.
    writeFile (userFolder().getChildFile ("USER"), "not a folder");
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPreset (7));
    // Moving the cutoff away from Init's 20000 shows whether Init is applied again.
    setReal ("filter_cutoff", 900.0f);

    for (int twice = 0; twice < 2; ++twice)
    {
        // The save fails, yet Init is applied and listed as a USER entry with no file, which the
        // second pass reuses instead of adding another, keeping 110 entries.
        EXPECT_FALSE (manager->loadInitPreset());
        ASSERT_EQ (manager->presets.size(), 110u) << twice;
        const auto& current = manager->presets[(size_t) manager->currentIndex];
        EXPECT_EQ (current.name, "Init");
        EXPECT_EQ (current.category, "USER");
        EXPECT_EQ (current.file, juce::File());
        EXPECT_FLOAT_EQ (host.realValue ("filter_cutoff"), 20000.0f);
    }

    manager->refresh();
    // The entry without a file survives the refresh while it is current.
    EXPECT_EQ (manager->currentIndex, 109) << "kept while it plays";
    setReal ("filter_cutoff", 900.0f);
    ASSERT_TRUE (manager->loadPreset (109));
    EXPECT_FLOAT_EQ (host.realValue ("filter_cutoff"), 20000.0f) << "loading it applies Init again";

    // Once another entry has played, the refresh drops the entry without a file, leaving 109
    // entries with 7 current.
    ASSERT_TRUE (manager->loadPreset (7));
    manager->refresh();
    EXPECT_EQ (manager->presets.size(), 109u);
    EXPECT_EQ (manager->currentIndex, 7);
}

// "Init" that cannot be written plays from memory, also beside an older USER "Init" file: a rebuild keeps the entry
// from memory current, not the file, and a save under "Init" asks.
TEST_F (PresetManagerTest, UnsavedInitStaysCurrentBesideAnOlderInitFile)
{
    // An older Init file with a different cutoff sits in USER before Init is made from memory.
    const auto older = writeFile (userFolder().getChildFile ("USER/Init.rqpreset"), presetText ("filter_cutoff=\"900\""));
    auto manager = makeManager();
    {
        // While this limit of 0 is alive, loadInitPreset fails, as the false result shows, so Init
        // plays only from memory.
        const FileSizeLimit full (0);
        ASSERT_TRUE (full.isActive());
        EXPECT_FALSE (manager->loadInitPreset());
    }

    for (int rebuilt = 0; rebuilt < 2; ++rebuilt)
    {
        ASSERT_TRUE (juce::isPositiveAndBelow (manager->currentIndex, manager->presets.size())) << rebuilt;
        const auto& current = manager->presets[(size_t) manager->currentIndex];
        EXPECT_EQ (current.name, "Init");
        EXPECT_EQ (current.file, juce::File()) << "the entry from memory, not the older file";
        // The older file is not the entry that plays, so saving under "Init" asks.
        EXPECT_TRUE (manager->savingReplacesAnotherPreset ("Init", "USER"));
        manager->refresh();
    }
    // 109 embedded entries, the older Init file and the Init entry from memory make 111; the older
    // file's content is left alone.
    EXPECT_EQ (manager->presets.size(), 111u) << "the older file and the entry from memory";
    EXPECT_TRUE (older.loadFileAsString().contains ("900"));
}

// "+ New Preset" replaces without asking only an "Init" file that holds exactly what it writes itself.
TEST_F (PresetManagerTest, NewPresetReplacesOnlyAnInitFileItWroteItself)
{
    auto manager = makeManager();
    // With no Init file there is nothing to replace.
    EXPECT_FALSE (manager->newPresetReplacesAnotherPreset()) << "no Init file";
    ASSERT_TRUE (manager->loadPreset (30));
    // The Init file written here holds exactly what a new preset writes, so replacing it does not
    // ask.
    ASSERT_TRUE (manager->loadInitPreset());
    EXPECT_FALSE (manager->newPresetReplacesAnotherPreset()) << "the file + New Preset wrote";

    ASSERT_TRUE (manager->loadPreset (30));
    EXPECT_FALSE (manager->newPresetReplacesAnotherPreset()) << "whatever plays";
    // Saving the sound of entry 30 as Init leaves an Init file that differs from a new preset's,
    // so replacing it now asks.
    ASSERT_TRUE (manager->savePreset ("Init", "USER"));
    EXPECT_TRUE (manager->newPresetReplacesAnotherPreset()) << "the user's own sound saved as Init";
}

// The dialog asks before a save that would replace a file other than the loaded entry's; savePreset itself replaces.
TEST_F (PresetManagerTest, SavingAsksForEveryFileButTheLoadedEntrys)
{
    auto manager = makeManager();
    EXPECT_FALSE (manager->savingReplacesAnotherPreset ("My Lead", "USER")) << "no file yet";
    ASSERT_TRUE (manager->savePreset ("My Lead", "USER"));
    manager->refresh();
    // The file exists, but entry 0 plays after the refresh, so saving over it asks. "My_Lead"
    // under "user" names the same file.
    EXPECT_TRUE (manager->savingReplacesAnotherPreset ("My Lead", "USER")) << "the factory entry plays";
    EXPECT_TRUE (manager->savingReplacesAnotherPreset ("My_Lead", "user"));

    manager->setCurrentToFile (PresetManager::userPresetFile ("My Lead", "USER"));
    ASSERT_EQ (manager->presets[(size_t) manager->currentIndex].name, "My Lead");
    EXPECT_FALSE (manager->savingReplacesAnotherPreset ("My Lead", "USER"));
    // "My Lead" and "My_Lead" name the same file, which is the current entry's, so neither asks;
    // "Other" has no file yet.
    EXPECT_FALSE (manager->savingReplacesAnotherPreset ("My_Lead", "USER")) << "the same file";
    EXPECT_FALSE (manager->savingReplacesAnotherPreset ("Other", "USER"));
    // savePreset writes over the file even when the dialog would ask.
    EXPECT_TRUE (manager->savePreset ("My_Lead", "USER")) << "savePreset replaces";
}
