#include "EnvelopeSection.h"

#include "PluginProcessor.h"

EnvelopeSection::EnvelopeSection (OstrelWaveAudioProcessor&) {}

EnvelopeSection::~EnvelopeSection() = default;
