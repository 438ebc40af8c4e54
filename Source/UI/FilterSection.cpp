#include "FilterSection.h"

#include "PluginProcessor.h"

FilterSection::FilterSection (OstrelWaveAudioProcessor&) {}

FilterSection::~FilterSection() = default;
