#pragma once

#include "PresetEntry.h"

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

    void refresh();
    static juce::File getUserPresetFolder();

    // Copies every readable preset of the folder into the user category "USER" and lists the copies. A file
    // with the same bytes already there is the copy; a different one of the same name is kept, and the new
    // copy takes the next free "Name_2", "Name_3" ... name. Returns how many of the folder's presets are listed.
    int importFromFolder (const juce::File& folder);

    // Copies one readable preset file into "USER" as importFromFolder copies each of its presets, without listing
    // it. True when USER then holds it (a file with the same bytes already there counts).
    bool importFile (const juce::File& file);

    bool loadPreset (int index);
    void nextPreset();
    void previousPreset();
    // Applies the "Init" sound whatever happens; false when its file could not be saved into "USER".
    bool loadInitPreset();

    bool savePreset (const juce::String& name, const juce::String& category);
    bool savePresetToDisk (const juce::String& name, const juce::File& file);

    // The file savePreset writes for this name and category; an empty file when either is not allowed there.
    static juce::File userPresetFile (const juce::String& name, const juce::String& category);

    // True when savePreset would overwrite a file holding another preset: a file whose stored name differs (names
    // that differ only in spaces and "_" share a file), or that cannot be read. Re-saving the current entry under
    // the name it is listed with is no replacement.
    bool savingReplacesAnotherPreset (const juce::String& name, const juce::String& category) const;

    std::vector<PresetEntry> presets;
    int currentIndex = 0;

private:
    void rebuildList();
    void loadFactoryPresets();
    void loadEmbeddedPresets();
    void scanUserFolder();
    int appendFolderPresets (const juce::File& folder);
    void setParam (const juce::String& id, float realValue);
    bool writePreset (const juce::String& name, const juce::String& category, const juce::File& file) const;

    juce::AudioProcessorValueTreeState& apvts;
    juce::File factorySearchStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
