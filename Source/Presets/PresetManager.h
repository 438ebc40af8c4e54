#pragma once

#include "LoadedValues.h"
#include "PresetEntry.h"
#include "PresetFile.h"
#include "PresetImport.h"
#include "OutsideInput/ReadProblem.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The preset list the editor shows, and every operation that reads or writes presets. It changes
// parameters only through the parameter objects, so the host hears of every change; it runs on the
// message thread only. The editor and the browser read `presets` and `currentIndex` directly.
class PresetManager
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& apvts);

    // Looks for the factory folder from `factorySearchStart` and its ancestors instead of the folder of
    // the running executable; an installed plug-in never needs this, tests and tools do.
    PresetManager (juce::AudioProcessorValueTreeState& apvts, const juce::File& factorySearchStart);

    // Rebuilds the list. The current entry is then the entry of the file the sound that plays was loaded from (or
    // saved to) while that file still holds the bytes it held then; an embedded factory entry is found by its name
    // and category, and an entry saved nowhere (an "Init" whose file could not be written) stays listed while it
    // plays. Otherwise there is no current entry: currentIndex is -1 and playingEntry() still names the sound.
    // Before anything has been loaded the index keeps its number, clamped into the new list.
    void refresh();
    static juce::File getUserPresetFolder();

    // Copies every readable preset of the folder into the user category "USER" and lists the copies, as
    // PresetImport copies (one with the same bytes already there is the copy; a different one of the same name
    // is kept beside it). Returns how many of the folder's presets are listed. `import` (when given) is the
    // import this is part of: it counts the presets that could not be read (pipes and names that are not strict
    // UTF-8 among them) or copied, and those kept under a numbered name. The current entry stays current.
    int importFromFolder (const juce::File& folder, PresetImport* import = nullptr);

    // Copies one readable preset file into "USER" as importFromFolder copies each of its presets, without listing
    // it or counting it in `import`. The file in USER that holds it (one with the same bytes already there counts);
    // an empty file on failure, and `result` (when given) says whether the file could not be read (a damaged
    // preset included) or copied.
    juce::File importFile (const juce::File& file, UserFile::CopyResult* result = nullptr,
                           PresetImport* import = nullptr);

    // Which entry could not be loaded, and why.
    struct LoadFailure
    {
        juce::String name;
        juce::File file;
        ReadProblem::Kind problem = ReadProblem::Kind::none;
    };

    // Applies the entry and makes it current. An entry whose file cannot be read changes nothing: the entry that
    // plays stays current, and `failure` (when given) says which one failed and why.
    bool loadPreset (int index, LoadFailure* failure = nullptr);

    // Load the next or previous entry, wrapping around the list. A step goes on from the entry the last step failed
    // to load, while nothing else has been loaded since, so that a damaged preset does not block the way. With no
    // current entry it goes from where the playing preset's file would be listed.
    bool nextPreset (LoadFailure* failure = nullptr);
    bool previousPreset (LoadFailure* failure = nullptr);

    // Applies the "Init" sound whatever happens and makes its entry current; false when its file could not be
    // saved into "USER", and the entry is then one that lives in the list only.
    bool loadInitPreset();

    // Makes the entry of this file current without applying it: the file was just written from the sound that plays.
    // A file not listed yet becomes the current entry at the next rebuild.
    void setCurrentToFile (const juce::File& file);

    // The entry that names the sound that plays: the current entry, or with none (currentIndex -1) the entry the
    // sound was loaded from, as it was then. Null when nothing names it (nothing loaded yet and no entry current).
    const PresetEntry* playingEntry() const;

    // What a save writes plays, loaded again, exactly what plays now; decimals that still hold what the last load
    // left them are written with the values that preset was read with.
    bool savePreset (const juce::String& name, const juce::String& category);
    bool savePresetToDisk (const juce::String& name, const juce::File& file);

    // The file savePreset writes for this name and category; an empty file when either is not allowed there.
    static juce::File userPresetFile (const juce::String& name, const juce::String& category);

    // True when savePreset would overwrite a file that is not the current entry's: the user is asked first. A folder
    // standing there is never overwritten, so it does not count: the save fails and says so. Names
    // that differ only in spaces and "_" share a file, and two files may list under one name.
    // A file that no longer holds what was loaded from it is another preset now.
    bool savingReplacesAnotherPreset (const juce::String& name, const juce::String& category) const;

    // True when "+ New Preset" would replace a USER "Init" file that holds anything but what it writes itself (not
    // a folder, which it cannot replace).
    bool newPresetReplacesAnotherPreset() const;

    std::vector<PresetEntry> presets;
    // The entry that holds the sound that plays; -1 when none does.
    int currentIndex = 0;

private:
    void rebuildList();
    void makeCurrent (int index, juce::MemoryBlock bytes);
    int indexOfPlaying() const;
    bool stillHoldsPlaying (const PresetEntry& listed) const;
    int positionOfPlaying() const;
    bool playsFrom (const juce::File& file) const;
    bool step (int delta, LoadFailure* failure);
    PresetFile::Values initValues() const;
    void applyInitSound();
    void makeUnsavedInitCurrent();
    void loadFactoryPresets();
    void loadEmbeddedPresets();
    void scanUserFolder();
    int appendFolderPresets (const juce::File& folder);
    void setParam (const juce::String& id, float realValue);
    bool writePreset (const juce::String& name, const juce::String& category, const juce::File& file) const;

    juce::AudioProcessorValueTreeState& apvts;
    juce::File factorySearchStart;
    LoadedValues loadedValues;

    // What plays, as it was loaded, saved or made: the entry, and the bytes of its file when it was read from one.
    struct Playing
    {
        bool known = false;
        PresetEntry entry;
        juce::MemoryBlock bytes;
    };
    Playing playing;
    // With no current entry: the index the playing preset's entry would take in the list.
    int playingPosition = 0;

    // The entry the last step failed to load, and the entry that was current then.
    struct FailedStep
    {
        int index = -1;
        int whileCurrent = -1;
    };
    FailedStep failedStep;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
