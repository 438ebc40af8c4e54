/*
 * Builds and keeps the list of presets the editor browses: factory entries first, from a folder
 * found by walking up from a start folder or else from embedded resources, then the entries of the
 * user folder. Loading applies an entry's values through setParam and records in `playing` what
 * was applied, with the file bytes read. refresh, step and playsFrom compare that record against
 * the rebuilt list to decide which entry, if any, is still current. Imports copy files into the
 * "USER" folder and append them, and saves write documents into category folders under the user
 * folder.
 */
#include "PresetManager.h"

#include "PresetFile.h"
#include "PresetFolder.h"
#include "PresetImport.h"
#include "OutsideInput/SafeFolderListing.h"
#include "OutsideInput/UserFile.h"

#include <RQPresets.h>

#include <algorithm>

namespace
{
// The start folder and up to eleven of its ancestors are tried, so the factory folder is found
// beside the executable or some levels above it. Past that, the embedded presets are used.
constexpr int factorySearchDepth = 12;
const char* const factoryFolderPath = "Resources/Presets/factory";
const char* const resourceSuffix = "_rqpreset";
const char* const userCategory = "USER";

juce::Array<juce::File> subfolders (const juce::File& folder)
{
    return SafeFolderListing::subfolders (folder);
}

// Keeps only the readable files: the listing's count of unreadable ones is dropped here, unlike in
// folderPresets.
juce::Array<juce::File> presetFiles (const juce::File& folder) { return PresetFolder::presetFiles (folder).files; }

struct FolderPreset
{
    juce::File file;
    juce::String category;
};

struct FolderPresets
{
    std::vector<FolderPreset> found;
    int unreadable = 0; // entries named like presets that no read can take
};

// The preset files of a folder with the category each is listed under: those of its subfolders when it
// has any, otherwise its own.
FolderPresets folderPresets (const juce::File& folder)
{
    FolderPresets presets;
    // Collects both the readable files and the unreadable count, so importFromFolder can report
    // the latter.
    const auto add = [&presets] (const juce::File& from, const juce::String& category) {
        const auto listing = PresetFolder::presetFiles (from);
        presets.unreadable += listing.unreadable;
        for (const auto& file : listing.files)
            presets.found.push_back ({ file, category });
    };
    // A folder with subfolders lists only their files, each under its subfolder's name, and files
    // lying directly in it are skipped. Example: factory holding Bass/ and Lead/ gives the
    // categories "Bass" and "Lead". A folder with no subfolders uses its own name as its one
    // category.
    const auto categories = subfolders (folder);

    if (categories.isEmpty())
        add (folder, folder.getFileName());

    for (const auto& category : categories)
        add (category, category.getFileName());

    return presets;
}

PresetEntry fileEntry (const juce::File& file, const juce::String& category)
{
    PresetEntry entry;
    entry.name = PresetFile::displayNameFor (file);
    entry.category = category;
    entry.file = file;
    return entry;
}

// Both imports copy into the USER category folder under the user preset folder.
juce::File userImportFolder() { return UserFile::childOf (PresetManager::getUserPresetFolder(), userCategory); }

// An "Init" whose file could not be written: listed from memory while it plays.
bool isSavedNowhere (const PresetEntry& entry) { return entry.file == juce::File() && ! entry.isFactory; }

PresetEntry parsePresetFile (const juce::File& file, const juce::String& category)
{
    auto entry = fileEntry (file, category);

    // A file that cannot be read is still listed, under its display name and with no values.
    // loadPreset then reads it again and reports the failure.
    if (const auto root = PresetFile::read (file))
    {
        entry.subCategory = root->getStringAttribute ("_sub");
        // A stored _name wins over the name made from the file name.
        entry.name = root->getStringAttribute ("_name", entry.name);
        // Carrying the values lets loadPreset apply them without reading the file again, and lets
        // stillHoldsPlaying compare values instead of bytes.
        entry.values = PresetFile::readValues (*root, false);
    }

    return entry;
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree)
    : PresetManager (tree, juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory())
{
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree, const juce::File& searchStart)
    : apvts (tree), factorySearchStart (searchStart)
{
    // The list is built first, and currentIndex is then set to 0 whatever the scans set. For an
    // empty list, playingEntry then returns null.
    rebuildList();
    currentIndex = 0;
}

juce::File PresetManager::getUserPresetFolder()
{
    // Static and tied to no instance, so userPresetFile and scanUserFolder agree on the same
    // folder.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Ostrel Audio/Ostrel Wave/Presets");
}

void PresetManager::refresh()
{
    // Kept because rebuildList may move currentIndex, since the factory loaders set it to 0.
    const auto previousIndex = currentIndex;
    rebuildList();
    // A rebuilt list may shift indices, so an old failed step would no longer point at the entry
    // that failed.
    failedStep = {};

    if (! playing.known)
    {
        // Nothing has been loaded yet, so the old index is clamped into the new list: 7 becomes 4
        // when five entries remain. An empty list leaves it as rebuildList set it.
        if (! presets.empty())
            currentIndex = juce::jlimit (0, (int) presets.size() - 1, previousIndex);

        return;
    }

    // An entry saved nowhere (an "Init" whose file could not be written) is what plays: it stays listed.
    if (isSavedNowhere (playing.entry))
    {
        // No scan lists this entry, so it is appended again at the end and made current.
        presets.push_back (playing.entry);
        currentIndex = (int) presets.size() - 1;
        return;
    }

    // This may give -1; playingPosition then tells step where to go on from.
    currentIndex = indexOfPlaying();
    playingPosition = positionOfPlaying();
}

// An entry with a file is the playing one only while the file holds what was loaded from it: a file renamed away,
// deleted, replaced or made unreadable holds another preset, or none.
int PresetManager::indexOfPlaying() const
{
    const auto& wanted = playing.entry;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& listed = presets[i];

        // Entries without a file (embedded factory presets, the unsaved Init) are matched by name,
        // category and factory flag.
        if (wanted.file == juce::File())
        {
            if (listed.file == juce::File() && listed.isFactory == wanted.isFactory && listed.name == wanted.name
                && listed.category == wanted.category)
                return (int) i;
        }
        else if (listed.file == wanted.file)
        {
            // Only the first entry with the same file is considered. If its content changed,
            // nothing is current.
            return stillHoldsPlaying (listed) ? (int) i : -1;
        }
    }

    return -1;
}

// Entries that carry their values were read when the list was built; the others' files are read again.
bool PresetManager::stillHoldsPlaying (const PresetEntry& listed) const
{
    // A playing entry that carried values was applied from them, so the listed entry's values must
    // equal them.
    if (! playing.entry.values.empty())
        return listed.values == playing.entry.values;

    // Otherwise the file must still hold exactly the bytes read when it was loaded or made
    // current.
    return UserFile::holds (listed.file, playing.bytes);
}

// Where the playing preset's file would be listed: before the first entry of its part (factory or user) whose file
// sorts after it, as the folder listings sort.
int PresetManager::positionOfPlaying() const
{
    const auto path = playing.entry.file.getFullPathName();
    int position = 0;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& listed = presets[i];

        // Factory entries come first, so an entry of the other part only moves the position past
        // factory entries. For a user file, that places it after the last factory entry.
        if (listed.isFactory != playing.entry.isFactory)
        {
            if (listed.isFactory)
                position = (int) i + 1;

            continue;
        }

        // Example: for a list of F1, F2, user a and user c, with user file b playing, i 0 and 1
        // set position to 2, a sets it to 3, and c sorts after b, so 3 is returned.
        if (listed.file.getFullPathName().compareIgnoreCase (path) > 0)
            return (int) i;

        position = (int) i + 1;
    }

    return position;
}

bool PresetManager::playsFrom (const juce::File& file) const
{
    // The playing file must be current and still hold what was loaded. savingReplacesAnotherPreset
    // uses this so that a save over the current entry's own file needs no question.
    return playing.known && playing.entry.file == file && juce::isPositiveAndBelow (currentIndex, presets.size())
        && presets[(size_t) currentIndex].file == file && stillHoldsPlaying (presets[(size_t) currentIndex]);
}

void PresetManager::makeCurrent (int index, juce::MemoryBlock bytes)
{
    currentIndex = index;
    playing = { true, presets[(size_t) index], std::move (bytes) };
    // A new current entry ends the retry path of step: the next step goes on from here.
    failedStep = {};
}

const PresetEntry* PresetManager::playingEntry() const
{
    if (juce::isPositiveAndBelow (currentIndex, presets.size()))
        return &presets[(size_t) currentIndex];

    // With no current entry, the remembered entry names the sound. Any other out-of-range index
    // gives null.
    return currentIndex == -1 && playing.known ? &playing.entry : nullptr;
}

void PresetManager::rebuildList()
{
    presets.clear();
    // Factory entries are appended before user ones into the cleared list. positionOfPlaying and
    // the isFactory marking in loadFactoryPresets both rely on this.
    loadFactoryPresets();
    scanUserFolder();
}

void PresetManager::loadFactoryPresets()
{
    auto folder = factorySearchStart;

    for (int tested = 0; tested < factorySearchDepth; ++tested)
    {
        const auto candidate = folder.getChildFile (factoryFolderPath);

        if (candidate.isDirectory())
        {
            appendFolderPresets (candidate);

            // The list held nothing before this call, so every entry in it now is a factory one.
            for (auto& entry : presets)
                entry.isFactory = true;

            return;
        }

        const auto parent = folder.getParentDirectory();

        // The file system root is its own parent, so climbing stops there.
        if (parent == folder)
            break;

        folder = parent;
    }

    // Reached only when no factory folder was found within the search depth.
    loadEmbeddedPresets();
}

void PresetManager::loadEmbeddedPresets()
{
    for (int i = 0; i < RQPresets::namedResourceListSize; ++i)
    {
        // Only resources whose names end in the preset suffix are presets; other embedded
        // resources are skipped.
        const juce::String resourceName (RQPresets::namedResourceList[i]);

        if (! resourceName.endsWith (resourceSuffix))
            continue;

        int size = 0;
        const auto* data = RQPresets::getNamedResource (RQPresets::namedResourceList[i], size);

        // Missing or empty resources are skipped, as are those that do not parse.
        if (data == nullptr || size <= 0)
            continue;

        const auto root = PresetFile::parse (data, (size_t) size);

        if (root == nullptr)
            continue;

        PresetEntry entry;
        // Without a stored _name, the name comes from the resource name: the nine characters of
        // "_rqpreset" are dropped and underscores become spaces, so Warm_Pad_rqpreset gives "Warm
        // Pad".
        entry.name = root->getStringAttribute ("_name", resourceName.dropLastCharacters (9).replaceCharacter ('_', ' '));
        entry.category = root->getStringAttribute ("_category", "FACTORY");
        entry.subCategory = root->getStringAttribute ("_sub");
        entry.isFactory = true;
        entry.values = PresetFile::readValues (*root, false);

        // An entry left with an empty name is not listed.
        if (entry.name.isNotEmpty())
            presets.push_back (std::move (entry));
    }

    // Entries sort by category, then by name within it, so the order of the resource table does
    // not matter.
    std::sort (presets.begin(), presets.end(), [] (const PresetEntry& a, const PresetEntry& b)
               { return a.category != b.category ? a.category < b.category : a.name < b.name; });

    if (! presets.empty())
        currentIndex = 0;
}

void PresetManager::scanUserFolder()
{
    const auto folder = getUserPresetFolder();

    if (! folder.isDirectory())
        return;

    // Only files inside category subfolders are listed, each under its subfolder's name. These
    // entries carry no values, so loading one reads its file.
    for (const auto& category : subfolders (folder))
        for (const auto& file : presetFiles (category))
            presets.push_back (fileEntry (file, category.getFileName()));
}

int PresetManager::appendFolderPresets (const juce::File& folder)
{
    // Unreadable entries are not counted here; only importFromFolder reports them.
    const auto found = folderPresets (folder).found;

    for (const auto& preset : found)
        presets.push_back (parsePresetFile (preset.file, preset.category));

    // Any listed factory preset makes the first entry current.
    if (! found.empty())
        currentIndex = 0;

    return (int) found.size();
}

int PresetManager::importFromFolder (const juce::File& folder, PresetImport* import)
{
    PresetImport ownImport;
    // Without a caller's import, a local one gathers the counts and listing state, and they are
    // discarded on return.
    auto& into = import != nullptr ? *import : ownImport;
    const auto listing = folderPresets (folder);
    const auto target = userImportFolder();
    into.failures.unreadable += listing.unreadable;
    int imported = 0;

    for (const auto& preset : listing.found)
    {
        // copy overwrites this with the reason when it fails.
        auto result = UserFile::CopyResult::copied;
        const auto copy = into.copy (preset.file, target, result);

        // A failed copy is counted under its reason, and the folder's next preset is tried.
        if (copy == juce::File())
        {
            into.failures.add (result, imported);
            continue;
        }

        // A copy kept beside a different file of the same name gets another name and is counted as
        // renamed.
        if (copy.getFileNameWithoutExtension() != preset.file.getFileNameWithoutExtension())
            ++into.renamed;

        // When into.isListed reports the copy as already listed, it is not appended again but
        // still counts as imported.
        if (! into.isListed (copy, presets))
        {
            presets.push_back (fileEntry (copy, userCategory));
            into.addListed (copy);
        }

        ++imported;
    }

    return imported;
}

juce::File PresetManager::importFile (const juce::File& file, UserFile::CopyResult* result, PresetImport* import)
{
    PresetImport ownImport;
    auto outcome = UserFile::CopyResult::copied;
    // The same copy as importFromFolder makes, but the list is not touched. When import is null,
    // the bookkeeping goes to a local import that is discarded.
    const auto copy = (import != nullptr ? *import : ownImport).copy (file, userImportFolder(), outcome);

    if (result != nullptr)
        *result = outcome;

    return copy;
}

bool PresetManager::loadPreset (int index, LoadFailure* failure)
{
    // An out-of-range index fails without touching failure or failedStep.
    if (index < 0 || index >= (int) presets.size())
        return false;

    failedStep = {};
    const auto& entry = presets[(size_t) index];
    PresetFile::Values fromFile;
    juce::MemoryBlock bytes;

    // Entries carrying values (factory presets and the unsaved Init) apply them directly. User
    // entries read their file, and the bytes read become what stillHoldsPlaying compares later.
    if (entry.values.empty())
    {
        // Everything is read before anything is applied, so a damaged file changes no parameter.
        auto problem = ReadProblem::Kind::none;
        const auto root = PresetFile::read (entry.file, problem, bytes);

        if (root == nullptr)
        {
            if (failure != nullptr)
                *failure = { entry.name, entry.file, problem };

            return false;
        }

        fromFile = PresetFile::readValues (*root, true);
    }

    const auto& values = entry.values.empty() ? fromFile : entry.values;

    // Every change goes through setParam, so the host sees each one as a gesture.
    for (const auto& [id, value] : values)
        setParam (id, value);

    // Remembered after applying, so writePreset can tell which values still hold what this load
    // set.
    loadedValues.remember (apvts, values);

    // bytes stays empty for entries applied from their values.
    makeCurrent (index, std::move (bytes));
    return true;
}

bool PresetManager::nextPreset (LoadFailure* failure) { return step (1, failure); }

bool PresetManager::previousPreset (LoadFailure* failure) { return step (-1, failure); }

bool PresetManager::step (int delta, LoadFailure* failure)
{
    if (presets.empty())
        return false;

    const auto size = (int) presets.size();
    auto from = currentIndex;

    // Retry path: while the entry that was current at the failure is still current, the step goes
    // on from the failed index. So a next step past a damaged entry 3 tries 4 instead of 3 again.
    if (failedStep.index >= 0 && failedStep.whileCurrent == currentIndex)
        from = failedStep.index;
    else if (currentIndex < 0)
        from = delta > 0 ? playingPosition - 1 : playingPosition; // between the entries around its place

    // Wraps both ways: with 5 entries, 4 + 1 gives 0, and 0 - 1 gives ((-1 % 5) + 5) % 5 = 4.
    const auto target = ((from + delta) % size + size) % size;

    if (loadPreset (target, failure))
        return true;

    // A successful load, refresh or makeCurrent clears this, so it only redirects steps made
    // straight after a failure.
    failedStep = { target, currentIndex };
    return false;
}

bool PresetManager::loadInitPreset()
{
    // The Init sound is applied before saving, so the file written holds it.
    applyInitSound();
    const auto saved = savePreset ("Init", userCategory);

    // The new file is made current before refresh, so refresh finds it as the playing entry in the
    // rebuilt list.
    if (saved)
        setCurrentToFile (userPresetFile ("Init", userCategory));

    refresh();

    if (! saved)
    {
        // Nothing was written, so the entry made current lives only in the list.
        makeUnsavedInitCurrent();
        return false;
    }

    const auto init = std::find_if (presets.begin(), presets.end(), [] (const PresetEntry& entry) {
        return entry.name == "Init" && entry.category == userCategory;
    });

    // Loading the listed Init again reads its file, so the recorded bytes and loadedValues match
    // the saved file.
    if (init != presets.end())
        loadPreset ((int) (init - presets.begin()));

    return true;
}

// An older "Init" file is not what plays: the current entry is one without a file, which refresh keeps listed while
// it is current.
void PresetManager::makeUnsavedInitCurrent()
{
    // An unsaved Init already in the list (kept there by refresh) is reused, so repeated failures
    // never add a second one.
    const auto unsaved = std::find_if (presets.begin(), presets.end(), [] (const PresetEntry& entry) {
        return isSavedNowhere (entry) && entry.name == "Init" && entry.category == userCategory;
    });

    if (unsaved != presets.end())
    {
        makeCurrent ((int) (unsaved - presets.begin()), {});
        return;
    }

    PresetEntry init;
    init.name = "Init";
    init.category = userCategory;
    // The entry carries its values, so indexOfPlaying and stillHoldsPlaying work without a file.
    init.values = PresetFile::readValues (*PresetFile::create (apvts.processor, init.name, userCategory), false);
    presets.push_back (std::move (init));
    makeCurrent ((int) presets.size() - 1, {});
}

void PresetManager::setCurrentToFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // The bytes are read now, so a later refresh can tell whether the file still holds them.
    UserFile::readWhole (file, PresetFile::maxDocumentBytes, bytes);

    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (presets[i].file == file)
        {
            makeCurrent ((int) i, std::move (bytes));
            return;
        }
    }

    // A file that is not listed is remembered with its parent folder as category and no current
    // index. playingPosition tells step where it would sit.
    playing = { true, fileEntry (file, file.getParentDirectory().getFileName()), std::move (bytes) };
    currentIndex = -1;
    playingPosition = positionOfPlaying();
    failedStep = {};
}

// Every parameter once, in the processor's order.
PresetFile::Values PresetManager::initValues() const
{
    PresetFile::Values values;

    // Only parameters with an ID are included, each starting at zero.
    for (const auto* parameter : apvts.processor.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            values.emplace_back (withId->getParameterID(), 0.0f);

    // Zero everywhere would leave the amplitude envelope at sustain 0: a note would die at once.
    const std::pair<const char*, float> settings[] = { { "master_volume", 0.5f }, { "osc1_level", 0.5f },
                                                       { "filter_cutoff", 20000.0f }, { "env2_sustain", 1.0f },
                                                       { "env2_decay", 1.0f } };

    // An ID that names none of the processor's parameters changes nothing.
    for (const auto& [id, value] : settings)
        for (auto& initial : values)
            if (initial.first == id)
                initial.second = value;

    return values;
}

void PresetManager::applyInitSound()
{
    // Forgotten first, because after this no value holds what a preset load left.
    loadedValues.forget();

    for (const auto& [id, value] : initValues())
        setParam (id, value);
}

bool PresetManager::newPresetReplacesAnotherPreset() const
{
    // Compares against the exact document an Init save of initValues would write. A file holding
    // those bytes counts as its own and may be overwritten without asking.
    const auto file = userPresetFile ("Init", userCategory);

    if (! file.exists() || file.isDirectory())
        return false;

    const auto document = PresetFile::create (apvts.processor, "Init", userCategory, initValues());
    return ! UserFile::holds (file, PresetFile::bytesOf (*document));
}

juce::File PresetManager::userPresetFile (const juce::String& name, const juce::String& category)
{
    // Categories are stored in upper case, so "user" and "USER" name the same folder.
    const auto upperCategory = category.toUpperCase();

    if (PresetFile::checkPresetName (name) != PresetFile::NameCheck::ok
        || ! PresetFile::isSafeFileNamePart (upperCategory))
        return {};

    const auto userFolder = getUserPresetFolder();
    const auto folder = UserFile::childOf (userFolder, upperCategory);
    const auto file = UserFile::childOf (folder, PresetFile::fileNameFor (name));

    // Both results must sit directly under their folders; a name or category that resolves
    // anywhere else gives an empty file.
    if (folder.getParentDirectory() != userFolder || file.getParentDirectory() != folder)
        return {};

    return file;
}

bool PresetManager::savePreset (const juce::String& name, const juce::String& category)
{
    const auto file = userPresetFile (name, category);

    // Fails on a name or category that is not allowed, or when the category folder cannot be made.
    // juce::File::createDirectory also succeeds when the folder already exists.
    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return false;

    return writePreset (name, category.toUpperCase(), file);
}

bool PresetManager::savingReplacesAnotherPreset (const juce::String& name, const juce::String& category) const
{
    const auto file = userPresetFile (name, category);

    return file != juce::File() && file.exists() && ! file.isDirectory() && ! playsFrom (file);
}

bool PresetManager::savePresetToDisk (const juce::String& name, const juce::File& file)
{
    // Writes to any chosen file with the category fixed to USER; no name or folder checks are made
    // here.
    return writePreset (name, userCategory, file);
}

bool PresetManager::writePreset (const juce::String& name, const juce::String& category, const juce::File& file) const
{
    // loadedValues.untouched() lets the document keep the loaded values of parameters not changed
    // since the last load.
    const auto document = PresetFile::create (apvts.processor, name, category, {}, loadedValues.untouched());
    return PresetFile::write (*document, file);
}

void PresetManager::setParam (const juce::String& id, float realValue)
{
    // An ID that names no parameter is ignored.
    if (auto* parameter = apvts.getParameter (id))
    {
        // The gesture brackets the change, so a host records it as one user edit.
        parameter->beginChangeGesture();
        // Values arrive in real units, and convertTo0to1 maps each into the parameter's normalised
        // 0..1 range before it is set.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
        parameter->endChangeGesture();
    }
}
