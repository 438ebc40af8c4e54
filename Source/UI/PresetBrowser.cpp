#include "PresetBrowser.h"

#include "PluginProcessor.h"

PresetBrowser::PresetBrowser (OstrelWaveAudioProcessor& processor) : processorRef (processor) {}

PresetBrowser::~PresetBrowser() = default;

void PresetBrowser::refresh() { processorRef.presetManager.refresh(); }
