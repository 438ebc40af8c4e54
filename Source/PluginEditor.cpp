/*
 * The plug-in's editor window: it builds the panels and the top bar, ties their buttons to the
 * processor and its preset manager, and keeps the display in step with both. Changes the user
 * makes go straight to the processor: preset steps, MIDI learn, auto-play and the master knob
 * through its parameter attachment. What the processor changes on its own, the auto-play note and
 * the learn state, is picked up by a 30 Hz timer. After every preset change the strip is redrawn
 * from the manager's playing entry. The background art is scaled once for each pixel size and kept
 * for later paints.
 */
#include "PluginEditor.h"

#include "RQPresets.h"
#include "UI/EditorLayout.h"
#include "UI/PresetLoadProblem.h"

namespace
{
// Amber marks active text and values; CAPTION is the muted text of labels and of toggle buttons
// while they are off.
const juce::Colour AMBER { 0xFFF5A623 };
const juce::Colour CAPTION { 0xFF7A8099 };

// Sets only the base and off-text colours; callers that toggle set the on-colours themselves.
void styleTopBarButton (juce::TextButton& button, juce::Colour base, juce::Colour textOff)
{
    button.setColour (juce::TextButton::buttonColourId, base);
    button.setColour (juce::TextButton::textColourOffId, textOff);
}

// Preset-strip buttons: transparent, amber text, with a matching (and unseen) on-colour.
void styleStripButton (juce::TextButton& button)
{
    styleTopBarButton (button, juce::Colours::transparentBlack, AMBER);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
}
} // namespace

OstrelWaveAudioProcessorEditor::OstrelWaveAudioProcessorEditor (OstrelWaveAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processorRef (owner),
      osc1Section (owner, "osc1", juce::Colour (0xFFF5A623)),
      osc2Section (owner, "osc2", juce::Colour (0xFFFF7820)),
      wavetableDisplay (owner),
      filterSection (owner),
      envelopeSection (owner),
      modMatrixSection (owner),
      lfoSection (owner),
      macroSection (owner),
      fxSection (owner),
      presetBrowser (owner),
      midiLearnOverlay (owner, *this)
{
    setLookAndFeel (&editorLookAndFeel);
    setSize (EditorLayout::width, EditorLayout::height);

    // The panels are added in this order, so later ones lie above earlier ones where they overlap.
    for (auto* panel : std::initializer_list<juce::Component*> { &osc1Section, &osc2Section, &wavetableDisplay,
                                                                 &filterSection, &envelopeSection, &modMatrixSection,
                                                                 &lfoSection, &macroSection, &fxSection })
        addAndMakeVisible (panel);
    // Added hidden: the matrix lies over the wave scanner's drawing only while MATRIX is on.
    modMatrixSection.setVisible (false);
    matrixButton.setClickingTogglesState (true);
    // Clicking flips the toggle before onClick runs, so the lambda reads the new state.
    matrixButton.onClick = [this] { showMatrix (matrixButton.getToggleState()); };
    addAndMakeVisible (matrixButton);

    setUpTopBarButtons();
    setUpNoteDisplay();
    setUpMasterKnob();
    // The attachment sets the knob's range and value from "master_volume" and keeps both in step;
    // being declared after the knob, it is destroyed first.
    masterAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processorRef.apvts, "master_volume", masterKnob);

    // The list is filled before the strip is named. Only the standalone app loads the first preset
    // when the window opens; in a host the processor's current sound is left as it is.
    presetBrowser.refresh();
    if (processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        processorRef.presetManager.loadPreset (0);
    updatePresetDisplay();
    // Drives timerCallback, which polls the processor's auto-play note and learn state.
    startTimerHz (30);
}

OstrelWaveAudioProcessorEditor::~OstrelWaveAudioProcessorEditor()
{
    // Stopped first, so no timer tick touches members while they are being torn down.
    stopTimer();
    closePresetDialogs();
    // No component handed the focus on as the members go: each would ask this window's traverser, whose holder
    // and browser may already be gone, for a new home.
    giveAwayKeyboardFocus();
    // Detached while editorLookAndFeel, a member, still exists, so no component is left pointing
    // at it.
    setLookAndFeel (nullptr);
}

void OstrelWaveAudioProcessorEditor::setUpTopBarButtons()
{
    styleStripButton (prevPresetButton);
    styleStripButton (nextPresetButton);
    styleStripButton (presetNameButton);
    presetNameButton.setColour (juce::TextButton::textColourOnId, AMBER);
    styleTopBarButton (importButton, juce::Colours::black, AMBER);
    styleTopBarButton (midiMapButton, juce::Colours::black, CAPTION);
    midiMapButton.setColour (juce::TextButton::buttonOnColourId, AMBER.withAlpha (0.25f));
    midiMapButton.setColour (juce::TextButton::textColourOnId, AMBER);
    styleTopBarButton (saveButton, juce::Colours::black, AMBER);
    styleTopBarButton (autoButton, juce::Colours::black, AMBER);
    styleTopBarButton (matrixButton, juce::Colours::black, CAPTION);
    matrixButton.setColour (juce::TextButton::textColourOnId, AMBER);

    prevPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.onClick = [this] { stepPreset (1); };
    // The name button opens the browser on every click instead of latching.
    presetNameButton.setClickingTogglesState (false);
    presetNameButton.onClick = [this] { showBrowser(); };
    importButton.onClick = [this] { onImportPresets(); };
    for (auto* button : { &prevPresetButton, &nextPresetButton, &presetNameButton, &importButton })
        addAndMakeVisible (button);

    presetBrowser.onPresetLoaded = [this] (int) { updatePresetDisplay(); };
    presetBrowser.onClose = [this] { hideBrowser(); };
    // Added hidden; showBrowser makes it visible over the whole window.
    addChildComponent (presetBrowser);
    keyboardFocus.keepKeysInside (presetBrowser);

    // A window opened on a processor left in learn mode starts with MIDI MAP on, so the veil always has its reason.
    midiMapButton.setClickingTogglesState (true);
    // dontSendNotification keeps onClick from firing, so setMidiLearn is not called back into a
    // processor that is already in learn mode.
    midiMapButton.setToggleState (processorRef.midiLearnActive.load(), juce::dontSendNotification);
    midiMapButton.onClick = [this] { setMidiLearn (midiMapButton.getToggleState()); };
    addAndMakeVisible (midiMapButton);
    addAndMakeVisible (midiLearnOverlay);
    // Repeats setMidiLearn's display half without writing the processor's state again.
    if (midiMapButton.getToggleState())
    {
        midiLearnOverlay.setActive (true);
        showPresetName (false);
    }

    saveButton.onClick = [this] { onSavePreset(); };
    autoButton.onClick = [this] { toggleAutoPlay(); };
    addAndMakeVisible (saveButton);

}

void OstrelWaveAudioProcessorEditor::setUpNoteDisplay()
{
    noteLabel.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::bold));
    noteLabel.setColour (juce::Label::textColourId, AMBER);
    noteLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (autoButton);
    addAndMakeVisible (noteLabel);
}

void OstrelWaveAudioProcessorEditor::setUpMasterKnob()
{
    masterKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    masterKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    masterKnob.setColour (juce::Slider::thumbColourId, AMBER);
    masterKnob.setColour (juce::Slider::rotarySliderFillColourId, AMBER);
    masterKnob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xFF2B2A2F));
    masterKnob.setComponentID ("master_volume");
    addAndMakeVisible (masterKnob);

    masterLabel.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 8.0f, juce::Font::plain));
    masterLabel.setColour (juce::Label::textColourId, CAPTION);
    masterLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (masterLabel);
}

void OstrelWaveAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The physical scale picks the cached size: a 1280 x 760 window at 2x uses a 2560 x 1520
    // image.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto& background = backgroundAtScale (scale);
    // If the art cannot be loaded or the window has no area, the window is plain black.
    if (background.isValid())
        g.drawImage (background, 0, 0, getWidth(), getHeight(), 0, 0, background.getWidth(), background.getHeight());
    else
        g.fillAll (juce::Colours::black);
}

const juce::Image& OstrelWaveAudioProcessorEditor::backgroundAtScale (float physicalScale)
{
    // Rounding means a window of 1280 at scale 1.25 needs 1600 pixels. A cache of another size, or
    // one built at another scale, is rebuilt.
    const int w = juce::roundToInt (static_cast<float> (getWidth()) * physicalScale);
    const int h = juce::roundToInt (static_cast<float> (getHeight()) * physicalScale);
    if (scaledBackground.isValid() && scaledBackground.getWidth() == w && scaledBackground.getHeight() == h)
        return scaledBackground;

    // Cleared first, so a failed rebuild returns an invalid image and paint falls back to black
    // instead of drawing a cache of the wrong size.
    scaledBackground = {};
    const auto art = juce::ImageCache::getFromMemory (RQPresets::flatui_png, RQPresets::flatui_pngSize);
    // A zero width or height would make an empty image, so no image is made in that case.
    if (art.isValid() && w > 0 && h > 0)
    {
        // Cleared: the scaled art does not wholly cover the last column, which would otherwise show stale memory.
        scaledBackground = juce::Image (juce::Image::RGB, w, h, true);
        juce::Graphics g (scaledBackground);
        g.drawImage (art, 0, 0, w, h, 0, 0, art.getWidth(), art.getHeight());
    }
    return scaledBackground;
}

void OstrelWaveAudioProcessorEditor::resized()
{
    using L = EditorLayout;
    const int w = getWidth();
    const int h = getHeight();

    prevPresetButton.setBounds (L::prevPresetButton (w));
    presetNameButton.setBounds (L::presetNameButton (w));
    nextPresetButton.setBounds (L::nextPresetButton (w));
    masterKnob.setBounds (L::masterKnob());
    masterLabel.setBounds (L::masterLabel());
    importButton.setBounds (L::importButton (w));
    saveButton.setBounds (L::saveButton (w));
    midiMapButton.setBounds (L::midiMapButton (w));
    autoButton.setBounds (L::autoButton (w));
    noteLabel.setBounds (L::noteLabel (w));
    // The overlay and the browser both cover the whole window. Which one shows depends on their
    // visibility.
    midiLearnOverlay.setBounds (getLocalBounds());
    presetBrowser.setBounds (getLocalBounds());

    osc1Section.setBounds (L::osc1Panel());
    osc2Section.setBounds (L::osc2Panel());
    wavetableDisplay.setBounds (L::wavetablePanel (w));
    filterSection.setBounds (L::filterPanel (h));
    envelopeSection.setBounds (L::envelopePanel (h));
    lfoSection.setBounds (L::lfoPanel (h));
    macroSection.setBounds (L::macroPanel (w, h));
    fxSection.setBounds (L::fxPanel (w, h));

    modMatrixSection.setBounds (L::matrixPanel (w));
    matrixButton.setBounds (L::matrixButton (w));
}

std::unique_ptr<juce::ComponentTraverser> OstrelWaveAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return keyboardFocus.createTraverser();
}

void OstrelWaveAudioProcessorEditor::timerCallback()
{
    // autoPlayNote is -1 when no auto-play note is held, which shows as "---".
    noteLabel.setText (midiNoteToName (processorRef.autoPlayNote.load()), juce::dontSendNotification);
    midiLearnOverlay.followLearnState();
}

void OstrelWaveAudioProcessorEditor::updatePresetDisplay()
{
    // With no entry holding the sound any more, the strip names it as it was loaded.
    const auto* entry = processorRef.presetManager.playingEntry();
    presetNameButton.setButtonText (entry != nullptr ? entry->category + "  /  " + entry->name : "--- no presets ---");
}

// A preset that cannot be loaded leaves the strip on the sound that plays, and says why.
void OstrelWaveAudioProcessorEditor::stepPreset (int delta)
{
    auto& manager = processorRef.presetManager;
    PresetManager::LoadFailure failure;
    // Only the sign of delta counts: a negative value goes back, and anything else, 0 included,
    // steps forward.
    const auto loaded = delta < 0 ? manager.previousPreset (&failure) : manager.nextPreset (&failure);
    // The strip is updated even on failure, so it names the sound that still plays.
    updatePresetDisplay();
    if (! loaded)
        PresetLoadProblem::showIfAny (failure);
}

void OstrelWaveAudioProcessorEditor::showBrowser()
{
    // The bounds are reset here too, so the browser covers the window even if it opens before a
    // layout pass.
    presetBrowser.setBounds (getLocalBounds());
    presetBrowser.setVisible (true);
    presetBrowser.toFront (true);
    // Focus moves into the browser so its keys work at once.
    presetBrowser.grabKeyboardFocus();
}

void OstrelWaveAudioProcessorEditor::hideBrowser()
{
    presetBrowser.setVisible (false);
    // The browser may have loaded a preset while it was open, so the strip is named again.
    updatePresetDisplay();
}

void OstrelWaveAudioProcessorEditor::setMidiLearn (bool shouldBeOn)
{
    // The processor's flag is set first, so the overlay's state and the 30 Hz poll agree from the
    // next tick.
    processorRef.setMidiLearnActive (shouldBeOn);
    midiLearnOverlay.setActive (shouldBeOn);
    midiLearnOverlay.setVisible (shouldBeOn);
    showPresetName (! shouldBeOn);
    // The repaint makes the veil appear or clear at once instead of on the next unrelated redraw.
    midiLearnOverlay.repaint();
}

// The learn line is centred over the top bar, right on the preset name: while it shows, the name is not drawn,
// or neither could be read. The button keeps its text and its clicks.
void OstrelWaveAudioProcessorEditor::showPresetName (bool shouldShow)
{
    const auto text = shouldShow ? AMBER : juce::Colours::transparentBlack;
    presetNameButton.setColour (juce::TextButton::textColourOffId, text);
    presetNameButton.setColour (juce::TextButton::textColourOnId, text);
}

void OstrelWaveAudioProcessorEditor::toggleAutoPlay()
{
    const bool wasOn = processorRef.autoPlayEnabled.load();
    // Turning auto-play off also asks processBlock for all-notes-off. The flag is consumed once,
    // and tickAutoPlay then resets the pattern to its first step.
    processorRef.autoPlayEnabled.store (! wasOn);
    if (wasOn)
        processorRef.allNotesOffRequested.store (true);
}

void OstrelWaveAudioProcessorEditor::showMatrix (bool shouldShowMatrix)
{
    modMatrixSection.setVisible (shouldShowMatrix);
    // The display is told that it is covered, as well as being hidden behind the matrix.
    wavetableDisplay.setDrawingCovered (shouldShowMatrix);
}

juce::String OstrelWaveAudioProcessorEditor::midiNoteToName (int note)
{
    // A negative note means none is held; it also keeps the modulo below from indexing with a
    // negative number.
    if (note < 0)
        return "---";
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Octaves start at C, with middle C as C4: 60 becomes "C4", 69 becomes "A4" and 0 becomes
    // "C-1".
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}
