#include "PresetBrowser.h"

#include "PluginProcessor.h"

PresetBrowser::PresetBrowser (OstrelWaveAudioProcessor& processor) : processorRef (processor) { setWantsKeyboardFocus (true); }

PresetBrowser::~PresetBrowser() = default;

void PresetBrowser::refresh() { processorRef.presetManager.refresh(); }
