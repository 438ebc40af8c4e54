#include "FXSection.h"

#include "PluginProcessor.h"

FXSection::FXSection (OstrelWaveAudioProcessor&) {}

FXSection::~FXSection() = default;
