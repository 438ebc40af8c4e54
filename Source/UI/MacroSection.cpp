#include "MacroSection.h"

#include "PluginProcessor.h"

MacroSection::MacroSection (OstrelWaveAudioProcessor&) {}

MacroSection::~MacroSection() = default;
