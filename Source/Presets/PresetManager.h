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

    bool loadPreset (int index);
    void nextPreset();
    void previousPreset();
    void loadInitPreset();

    bool savePreset (const juce::String& name, const juce::String& category);
    bool savePresetToDisk (const juce::String& name, const juce::File& file);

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
