#include "PresetManager.h"

#include "PresetFile.h"
#include "Processor/UserFile.h"

#include <RQPresets.h>

#include <algorithm>

namespace
{
constexpr int factorySearchDepth = 12;
const char* const factoryFolderPath = "Resources/Presets/factory";
const char* const resourceSuffix = "_rqpreset";
const char* const userCategory = "USER";

juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToLookFor, const juce::String& pattern)
{
    auto children = folder.findChildFiles (whatToLookFor, false, pattern, juce::File::FollowSymlinks::yes);
    std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return children;
}

juce::Array<juce::File> subfolders (const juce::File& folder)
{
    return sortedChildren (folder, juce::File::findDirectories, "*");
}

// Pipes, devices and sockets named like presets are left out: choosing one would block on opening it. Temporary
// files (UserFile::writeWhole) never end in the preset extension, so one being written or left by a crash is
// passed over, and left alone.
juce::Array<juce::File> presetFiles (const juce::File& folder)
{
    auto files = sortedChildren (folder, juce::File::findFiles, PresetFile::wildcard);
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
    rebuildList();

    if (! presets.empty())
        currentIndex = juce::jlimit (0, (int) presets.size() - 1, previousIndex);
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

    if (imported > 0)
        currentIndex = 0;

    return imported;
}

bool PresetManager::importFile (const juce::File& file)
{
    return userCopyOf (file) != juce::File();
}

bool PresetManager::loadPreset (int index)
{
    if (index < 0 || index >= (int) presets.size())
        return false;

    currentIndex = index;
    const auto& entry = presets[(size_t) index];

    if (! entry.values.empty())
    {
        for (const auto& [id, value] : entry.values)
            setParam (id, value);

        return true;
    }

    // Everything is read before anything is applied, so a damaged file changes no parameter.
    const auto root = PresetFile::read (entry.file);

    if (root == nullptr)
        return false;

    for (const auto& [id, value] : PresetFile::readValues (*root, true))
        setParam (id, value);

    return true;
}

void PresetManager::nextPreset()
{
    if (! presets.empty())
        loadPreset ((currentIndex + 1) % (int) presets.size());
}

void PresetManager::previousPreset()
{
    if (! presets.empty())
    {
        const auto size = (int) presets.size();
        loadPreset ((size + currentIndex - 1) % size);
    }
}

bool PresetManager::loadInitPreset()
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

    const auto saved = savePreset ("Init", userCategory);
    refresh();

    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (presets[i].name == "Init" && presets[i].category == userCategory)
        {
            loadPreset ((int) i);
            break;
        }
    }

    return saved;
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

    if (juce::isPositiveAndBelow (currentIndex, presets.size()))
    {
        const auto& current = presets[(size_t) currentIndex];

        if (current.file == file && current.name == name)
            return false;
    }

    const auto root = PresetFile::read (file);
    return root == nullptr || root->getStringAttribute ("_name", PresetFile::displayNameFor (file)) != name;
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
