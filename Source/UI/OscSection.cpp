#include "OscSection.h"

#include "PluginProcessor.h"

OscSection::OscSection (OstrelWaveAudioProcessor&, const juce::String&, juce::Colour) {}

OscSection::~OscSection() = default;
