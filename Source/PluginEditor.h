#pragma once

#include "UI/FiniteSlider.h"
#include "PluginProcessor.h"
#include "UI/EnvelopeSection.h"
#include "UI/FXSection.h"
#include "UI/FilterSection.h"
#include "UI/LFOSection.h"
#include "UI/MacroSection.h"
#include "UI/MidiLearnOverlay.h"
#include "UI/ModMatrixSection.h"
#include "UI/DefaultLookAndFeelScope.h"
#include "UI/EditorKeyboardFocus.h"
#include "UI/OscSection.h"
#include "UI/OstrelWaveLookAndFeel.h"
#include "UI/PresetBrowser.h"
#include "UI/WavetableDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The plug-in's single window, 1280 x 760: the background art, every panel on its fixed place, and the top bar
// with the preset strip, the master knob, IMPORT, SAVE, MIDI MAP, AUTO and the auto-play note.
class OstrelWaveAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit OstrelWaveAudioProcessorEditor (OstrelWaveAudioProcessor&);
    ~OstrelWaveAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    void updatePresetDisplay();
    void showBrowser();
    void hideBrowser();
    void onSavePreset();

    static juce::String midiNoteToName (int note);

private:
    void timerCallback() override;

    void setUpTopBarButtons();
    void setUpNoteDisplay();
    void setUpMasterKnob();
    void setMidiLearn (bool shouldBeOn);
    void showPresetName (bool shouldShow);
    void stepPreset (int delta);
    void toggleAutoPlay();
    void showMatrix (bool shouldShowMatrix);
    const juce::Image& backgroundAtScale (float physicalScale);

    // Preset dialogs (PluginEditorPresetDialogs.cpp).
    void onImportPresets();
    void closePresetDialogs();
    void saveDialogFinished (int result, const juce::AlertWindow* dialog);
    void saveToUserFolder (const juce::String& name);
    void writeToUserFolder (const juce::String& name);
    void chooseDiskFile (const juce::String& name);
    void importChosen (const juce::Array<juce::File>& chosen, int unreachable);
    // The open save dialog. closePresetDialogs() destroys it first thing in the destructor, before any component.
    std::unique_ptr<juce::AlertWindow> saveDialog;

    OstrelWaveAudioProcessor& processorRef;
    OstrelWaveLookAndFeel editorLookAndFeel;
    // Holds the keyboard focus between the user's choices of a control.
    EditorKeyboardFocus keyboardFocus { *this };
    juce::SharedResourcePointer<DefaultLookAndFeelScope> defaultLookAndFeel;

    OscSection osc1Section;
    OscSection osc2Section;
    WavetableDisplay wavetableDisplay;
    FilterSection filterSection;
    EnvelopeSection envelopeSection;
    ModMatrixSection modMatrixSection;
    LFOSection lfoSection;
    MacroSection macroSection;
    FXSection fxSection;

    juce::TextButton prevPresetButton { "<" };
    juce::TextButton nextPresetButton { ">" };
    juce::TextButton presetNameButton;
    juce::TextButton importButton { "IMPORT" };
    std::unique_ptr<juce::FileChooser> fileChooser;
    PresetBrowser presetBrowser;
    juce::TextButton midiMapButton { "MIDI MAP" };
    MidiLearnOverlay midiLearnOverlay;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton autoButton { "AUTO" };
    juce::Label noteLabel;
    FiniteSlider masterKnob;
    juce::Label masterLabel { {}, "MASTER" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> masterAttachment;

    // The background art at the size it is drawn, made on the first paint at each pixel scale: scaling the
    // 2560 x 1520 image on every paint would cost most of a full repaint.
    juce::Image scaledBackground;

    // Swaps the wave scanner's display for the modulation matrix and back; the matrix has no other place.
    juce::TextButton matrixButton { "MATRIX" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelWaveAudioProcessorEditor)
};
