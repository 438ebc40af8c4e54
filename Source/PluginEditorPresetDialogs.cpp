#include "PluginEditor.h"

// The save dialog, the disk chooser and the import chooser.

void OstrelWaveAudioProcessorEditor::onSavePreset() {}

void OstrelWaveAudioProcessorEditor::onImportPresets() {}

void OstrelWaveAudioProcessorEditor::closePresetDialogs() { fileChooser.reset(); }
