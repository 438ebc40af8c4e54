#pragma once

#include "PresetEntry.h"
#include "OutsideInput/CopyTally.h"
#include "OutsideInput/UserFile.h"

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <vector>

// One import of presets into a folder, over as many picked files and folders as it takes. A file already there
// with the same bytes is the copy; a different one of the same name is kept, and the new copy takes the next free
// "Name_2", "Name_3" ... name. The names met are remembered for the rest of the import, so many presets of one name
// cost no more each than the first: each file in the target is read once, and again only to confirm a match.
class PresetImport
{
public:
    // The copy of a readable preset file in `target` (created when missing); an empty file when the source is
    // unreadable (damaged included) or cannot be copied, and `result` says which. The bytes checked are the bytes
    // copied, and a failed copy leaves no partial file behind.
    juce::File copy (const juce::File& source, const juce::File& target, UserFile::CopyResult& result);

    // Whether the list holds an entry of this file. The list is read the first time only; after that the import
    // keeps the set itself, so the list may grow only through addListed meanwhile.
    bool isListed (const juce::File& file, const std::vector<PresetEntry>& presets);
    void addListed (const juce::File& file) { listedPaths.insert (file.getFullPathName()); }

    // What did not arrive, as an export counts it; and how many folder presets were kept under a numbered name.
    CopyTally failures;
    int renamed = 0;

private:
    // The files of one name and its numbered forms looked at so far, by a hash of their bytes.
    struct NameRun
    {
        int nextNumber = 1;
        std::multimap<size_t, juce::File> held;

        juce::File holding (size_t hash, const juce::MemoryBlock& bytes) const;
    };

    juce::File copyUnderFreeName (const juce::MemoryBlock& bytes, const juce::String& baseName, const juce::File& target);

    std::map<juce::String, NameRun> runs;
    std::set<juce::String> listedPaths;
    bool knowsListed = false;
};
