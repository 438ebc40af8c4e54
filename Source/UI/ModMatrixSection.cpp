#include "ModMatrixSection.h"

#include "PluginProcessor.h"

ModMatrixSection::ModMatrixSection (OstrelWaveAudioProcessor&) {}

ModMatrixSection::~ModMatrixSection() = default;
