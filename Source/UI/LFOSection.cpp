#include "LFOSection.h"

#include "PluginProcessor.h"

LFOSection::LFOSection (OstrelWaveAudioProcessor&) {}

LFOSection::~LFOSection() = default;
