#include "WavetableDisplay.h"

#include "PluginProcessor.h"

WavetableDisplay::WavetableDisplay (OstrelWaveAudioProcessor&) {}

WavetableDisplay::~WavetableDisplay() = default;
