#include "PresetManager.h"

#include "PresetFile.h"
#include "Processor/SafeFolderListing.h"
#include "Processor/UserFile.h"

#include <RQPresets.h>

#include <algorithm>
#include <optional>

namespace
{
constexpr int factorySearchDepth = 12;
const char* const factoryFolderPath = "Resources/Presets/factory";
const char* const resourceSuffix = "_rqpreset";
const char* const userCategory = "USER";

juce::Array<juce::File> subfolders (const juce::File& folder)
{
    return SafeFolderListing::subfolders (folder);
}

// Pipes, devices and sockets named like presets are left out: choosing one would block on opening it. Temporary
// files (UserFile::writeWhole) never end in the preset extension, so one being written or left by a crash is
// passed over, and left alone.
juce::Array<juce::File> presetFiles (const juce::File& folder)
{
    auto files = SafeFolderListing::files (folder, PresetFile::wildcard);
    files.removeIf ([] (const juce::File& file) { return ! UserFile::isRegularFile (file); });
    return files;
}

struct FolderPreset
{
    juce::File file;
    juce::String category;
};

// The preset files of a folder with the category each is listed under: those of its subfolders when it
// has any, otherwise its own.
std::vector<FolderPreset> folderPresets (const juce::File& folder)
{
    std::vector<FolderPreset> found;
    const auto categories = subfolders (folder);

    if (categories.isEmpty())
    {
        for (const auto& file : presetFiles (folder))
            found.push_back ({ file, folder.getFileName() });
    }

    for (const auto& category : categories)
        for (const auto& file : presetFiles (category))
            found.push_back ({ file, category.getFileName() });

    return found;
}

PresetEntry fileEntry (const juce::File& file, const juce::String& category)
{
    PresetEntry entry;
    entry.name = PresetFile::displayNameFor (file);
    entry.category = category;
    entry.file = file;
    return entry;
}

// The file in the target folder that holds these preset bytes: one of the same name with the same bytes, else a
// copy under the first free name ("Name", "Name_2", "Name_3" ...). An empty file when the copy fails; a failed copy
// leaves no partial file behind.
juce::File importedCopy (const juce::MemoryBlock& bytes, const juce::String& baseName, const juce::File& target)
{
    for (int number = 1;; ++number)
    {
        const auto name = number == 1 ? baseName : baseName + "_" + juce::String (number);
        const auto candidate = target.getChildFile (name + PresetFile::extension);

        if (! candidate.exists())
            return UserFile::writeWhole (candidate, bytes.getData(), bytes.getSize()) ? candidate : juce::File();

        if (UserFile::holds (candidate, bytes))
            return candidate;
    }
}

// The copy of a readable preset file in USER; an empty file when it is unreadable or cannot be copied. The bytes
// checked are the bytes copied.
juce::File userCopyOf (const juce::File& file)
{
    const auto target = PresetManager::getUserPresetFolder().getChildFile (userCategory);
    juce::MemoryBlock bytes;

    if (! UserFile::readWhole (file, PresetFile::maxDocumentBytes, bytes)
        || PresetFile::parse (bytes.getData(), bytes.getSize()) == nullptr || ! target.createDirectory())
        return {};

    return importedCopy (bytes, file.getFileNameWithoutExtension(), target);
}

PresetEntry parsePresetFile (const juce::File& file, const juce::String& category)
{
    auto entry = fileEntry (file, category);

    if (const auto root = PresetFile::read (file))
    {
        entry.subCategory = root->getStringAttribute ("_sub");
        entry.name = root->getStringAttribute ("_name", entry.name);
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
    rebuildList();
    currentIndex = 0;
}

juce::File PresetManager::getUserPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Ostrel Audio/Ostrel Wave/Presets");
}

void PresetManager::refresh()
{
    const auto previousIndex = currentIndex;
    std::optional<PresetEntry> current;

    if (juce::isPositiveAndBelow (currentIndex, presets.size()))
        current = presets[(size_t) currentIndex];

    rebuildList();
    failedStep = {};

    if (presets.empty())
        return;

    if (current.has_value())
    {
        if (const auto index = indexOf (*current); index >= 0)
        {
            currentIndex = index;
            return;
        }

        // An entry saved nowhere (an "Init" whose file could not be written) is what plays: it stays listed.
        if (current->file == juce::File() && ! current->isFactory)
        {
            presets.push_back (std::move (*current));
            currentIndex = (int) presets.size() - 1;
            return;
        }
    }

    currentIndex = juce::jlimit (0, (int) presets.size() - 1, previousIndex);
}

int PresetManager::indexOf (const PresetEntry& entry) const
{
    const auto match = std::find_if (presets.begin(), presets.end(), [&entry] (const PresetEntry& listed) {
        return entry.file != juce::File() ? listed.file == entry.file
                                          : listed.name == entry.name && listed.category == entry.category;
    });

    return match != presets.end() ? (int) (match - presets.begin()) : -1;
}

void PresetManager::rebuildList()
{
    presets.clear();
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

            for (auto& entry : presets)
                entry.isFactory = true;

            return;
        }

        const auto parent = folder.getParentDirectory();

        if (parent == folder)
            break;

        folder = parent;
    }

    loadEmbeddedPresets();
}

void PresetManager::loadEmbeddedPresets()
{
    for (int i = 0; i < RQPresets::namedResourceListSize; ++i)
    {
        const juce::String resourceName (RQPresets::namedResourceList[i]);

        if (! resourceName.endsWith (resourceSuffix))
            continue;

        int size = 0;
        const auto* data = RQPresets::getNamedResource (RQPresets::namedResourceList[i], size);

        if (data == nullptr || size <= 0)
            continue;

        const auto root = PresetFile::parse (data, (size_t) size);

        if (root == nullptr)
            continue;

        PresetEntry entry;
        entry.name = root->getStringAttribute ("_name", resourceName.dropLastCharacters (9).replaceCharacter ('_', ' '));
        entry.category = root->getStringAttribute ("_category", "FACTORY");
        entry.subCategory = root->getStringAttribute ("_sub");
        entry.isFactory = true;
        entry.values = PresetFile::readValues (*root, false);

        if (entry.name.isNotEmpty())
            presets.push_back (std::move (entry));
    }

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

    for (const auto& category : subfolders (folder))
        for (const auto& file : presetFiles (category))
            presets.push_back (fileEntry (file, category.getFileName()));
}

int PresetManager::appendFolderPresets (const juce::File& folder)
{
    const auto found = folderPresets (folder);

    for (const auto& preset : found)
        presets.push_back (parsePresetFile (preset.file, preset.category));

    if (! found.empty())
        currentIndex = 0;

    return (int) found.size();
}

int PresetManager::importFromFolder (const juce::File& folder)
{
    int imported = 0;

    for (const auto& preset : folderPresets (folder))
    {
        const auto copy = userCopyOf (preset.file);

        if (copy == juce::File())
            continue;

        const auto listed = std::any_of (presets.begin(), presets.end(), [&copy] (const PresetEntry& entry)
                                         { return entry.file == copy; });

        if (! listed)
            presets.push_back (fileEntry (copy, userCategory));

        ++imported;
    }

    return imported;
}

juce::File PresetManager::importFile (const juce::File& file)
{
    return userCopyOf (file);
}

bool PresetManager::loadPreset (int index, LoadFailure* failure)
{
    if (index < 0 || index >= (int) presets.size())
        return false;

    failedStep = {};
    const auto& entry = presets[(size_t) index];
    PresetFile::Values fromFile;

    if (entry.values.empty())
    {
        // Everything is read before anything is applied, so a damaged file changes no parameter.
        auto problem = ReadProblem::Kind::none;
        const auto root = PresetFile::read (entry.file, problem);

        if (root == nullptr)
        {
            if (failure != nullptr)
                *failure = { entry.name, entry.file, problem };

            return false;
        }

        fromFile = PresetFile::readValues (*root, true);
    }

    for (const auto& [id, value] : entry.values.empty() ? fromFile : entry.values)
        setParam (id, value);

    currentIndex = index;
    return true;
}

bool PresetManager::nextPreset (LoadFailure* failure) { return step (1, failure); }

bool PresetManager::previousPreset (LoadFailure* failure) { return step (-1, failure); }

bool PresetManager::step (int delta, LoadFailure* failure)
{
    if (presets.empty())
        return false;

    const auto size = (int) presets.size();
    const auto from = failedStep.index >= 0 && failedStep.whileCurrent == currentIndex ? failedStep.index : currentIndex;
    const auto target = ((from + delta) % size + size) % size;

    if (loadPreset (target, failure))
        return true;

    failedStep = { target, currentIndex };
    return false;
}

bool PresetManager::loadInitPreset()
{
    applyInitSound();
    const auto saved = savePreset ("Init", userCategory);
    refresh();

    if (! saved)
    {
        makeUnsavedInitCurrent();
        return false;
    }

    const auto init = std::find_if (presets.begin(), presets.end(), [] (const PresetEntry& entry) {
        return entry.name == "Init" && entry.category == userCategory;
    });

    if (init != presets.end())
        loadPreset ((int) (init - presets.begin()));

    return true;
}

// An older "Init" file is not what plays: the current entry is one without a file, which refresh keeps listed while
// it is current.
void PresetManager::makeUnsavedInitCurrent()
{
    const auto unsaved = std::find_if (presets.begin(), presets.end(), [] (const PresetEntry& entry) {
        return entry.file == juce::File() && ! entry.isFactory && entry.name == "Init" && entry.category == userCategory;
    });

    if (unsaved != presets.end())
    {
        currentIndex = (int) (unsaved - presets.begin());
        return;
    }

    PresetEntry init;
    init.name = "Init";
    init.category = userCategory;
    init.values = PresetFile::readValues (*PresetFile::create (apvts.processor, init.name, userCategory), false);
    presets.push_back (std::move (init));
    currentIndex = (int) presets.size() - 1;
}

void PresetManager::setCurrentToFile (const juce::File& file)
{
    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (presets[i].file == file)
        {
            currentIndex = (int) i;
            failedStep = {};
            return;
        }
    }
}

void PresetManager::applyInitSound()
{
    for (const auto* parameter : apvts.processor.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            setParam (withId->getParameterID(), 0.0f);

    setParam ("master_volume", 0.5f);
    setParam ("osc1_level", 0.5f);
    setParam ("filter_cutoff", 20000.0f);
    // Zero everywhere would leave the amplitude envelope at sustain 0: a note would die at once.
    setParam ("env2_sustain", 1.0f);
    setParam ("env2_decay", 1.0f);
}

juce::File PresetManager::userPresetFile (const juce::String& name, const juce::String& category)
{
    const auto upperCategory = category.toUpperCase();

    if (PresetFile::checkPresetName (name) != PresetFile::NameCheck::ok
        || ! PresetFile::isSafeFileNamePart (upperCategory))
        return {};

    const auto userFolder = getUserPresetFolder();
    const auto folder = userFolder.getChildFile (upperCategory);
    const auto file = folder.getChildFile (PresetFile::fileNameFor (name));

    if (folder.getParentDirectory() != userFolder || file.getParentDirectory() != folder)
        return {};

    return file;
}

bool PresetManager::savePreset (const juce::String& name, const juce::String& category)
{
    const auto file = userPresetFile (name, category);

    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return false;

    return writePreset (name, category.toUpperCase(), file);
}

bool PresetManager::savingReplacesAnotherPreset (const juce::String& name, const juce::String& category) const
{
    const auto file = userPresetFile (name, category);

    if (file == juce::File() || ! file.exists())
        return false;

    return ! juce::isPositiveAndBelow (currentIndex, presets.size()) || presets[(size_t) currentIndex].file != file;
}

bool PresetManager::savePresetToDisk (const juce::String& name, const juce::File& file)
{
    return writePreset (name, userCategory, file);
}

bool PresetManager::writePreset (const juce::String& name, const juce::String& category, const juce::File& file) const
{
    const auto document = PresetFile::create (apvts.processor, name, category);
    return PresetFile::write (*document, file);
}

void PresetManager::setParam (const juce::String& id, float realValue)
{
    if (auto* parameter = apvts.getParameter (id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
        parameter->endChangeGesture();
    }
}
