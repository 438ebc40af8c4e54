/*
 * Builds the effects strip from four effect columns. The thirteen knobs and their captions are
 * reached through the `knobs` and `captions` pointer arrays, whose order must match
 * KNOB_PARAMETERS, because styling, attaching, component IDs and layout all use the same index.
 * The constructor styles and fills the controls before it attaches them, so each attachment finds
 * its menu items already present. The reverb TYPE menu has no attachment. Choosing an item calls
 * applyReverbPreset, which writes fixed values into the four reverb parameters. The attached
 * reverb knobs then follow.
 */
#include "FXSection.h"
#include "PanelStyle.h"

#include "PluginProcessor.h"

namespace
{
const juce::Colour ORANGE { 0xFF784020 };
const juce::Colour CONTROL_BACKGROUND { 0xFF111318 };
const juce::Colour COMBO_TEXT { 0xFFE8EDF8 };
const juce::Colour OUTLINE { 0xFF2B2A2F };
const juce::Colour CAPTION { 0xFF7A8099 };

// The knobs' parameters in the order of FXSection::knobs; each knob carries its ID, so it is learnable.
const char* const KNOB_PARAMETERS[] = { "fx1_param1", "fx1_param2", "fx1_param3", "fx2_param1", "fx2_param2",
                                        "fx2_param3", "fx3_param1", "fx3_param2", "fx3_param3", "fx4_param1",
                                        "fx4_param2", "fx4_param3", "fx4_param4" };
// Same order as reverb knobs 9..12 (size, damp, pre, mix), which is also the column order of the
// rows in applyReverbPreset.
const char* const REVERB_PARAMETERS[] = { "fx4_param1", "fx4_param2", "fx4_param3", "fx4_param4" };
const char* const TYPE_PARAMETERS[] = { "fx1_type", "fx2_type", "fx3_type" };

constexpr int knobSize = 28;
constexpr size_t knobsPerEffect = 3;
// Equals three effects times knobsPerEffect. Knob indices below this belong to an effect column,
// and the ones from here on belong to the reverb.
constexpr size_t firstReverbKnob = 9;

juce::Font monospaced (int style) { return PanelStyle::monospaced (8.0f, style); }

// Gives a knob a rotary look with no text box, tinted with `accent`. Gives its caption the plain
// centred caption style.
void iniMiniKnob (juce::Slider& knob, juce::Label& caption, juce::Colour accent)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setColour (juce::Slider::thumbColourId, accent);
    knob.setColour (juce::Slider::rotarySliderFillColourId, accent);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, OUTLINE);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (monospaced (juce::Font::plain));
    caption.setColour (juce::Label::textColourId, CAPTION);
}

void iniLabel (juce::Label& label, const char* text, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (monospaced (juce::Font::bold));
    label.setColour (juce::Label::textColourId, colour);
}

void styleCombo (juce::ComboBox& combo)
{
    combo.setColour (juce::ComboBox::backgroundColourId, CONTROL_BACKGROUND);
    combo.setColour (juce::ComboBox::textColourId, COMBO_TEXT);
    combo.setColour (juce::ComboBox::outlineColourId, OUTLINE);
    combo.setColour (juce::ComboBox::arrowColourId, ORANGE);
}
} // namespace

FXSection::FXSection (OstrelWaveAudioProcessor& owner)
    : processor (owner),
      knobs { &distDriveKnob, &distToneKnob, &distMixKnob, &modRateKnob, &modDepthKnob, &modMixKnob,
              &delayTimeKnob, &delayFeedbackKnob, &delayMixKnob, &reverbSizeKnob, &reverbDampKnob,
              &reverbPreKnob, &reverbMixKnob },
      captions { &distDriveLabel, &distToneLabel, &distMixLabel, &modRateLabel, &modDepthLabel, &modMixLabel,
                 &delayTimeLabel, &delayFeedbackLabel, &delayMixLabel, &reverbSizeLabel, &reverbDampLabel,
                 &reverbPreLabel, &reverbMixLabel },
      effectTitles { &distTitle, &modTitle, &delayTitle },
      typeBoxes { &distTypeBox, &modTypeBox, &delayTypeBox }
{
    styleControls();
    // Must run before attachControls: a ComboBoxAttachment selects the item matching the
    // parameter's current value, so the type menus need their choices first.
    fillCombos();
    styleSyncButton();
    addControls();
    attachControls();
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->setComponentID (KNOB_PARAMETERS[i]);
}

// The attachments are released before the controls by their declaration order.
FXSection::~FXSection() = default;

void FXSection::styleControls()
{
    for (size_t i = 0; i < knobs.size(); ++i)
        iniMiniKnob (*knobs[i], *captions[i], ORANGE);

    for (auto* combo : allCombos())
        styleCombo (*combo);

    iniLabel (distTitle, "DISTORTION", ORANGE);
    iniLabel (modTitle, "MODULATION", ORANGE);
    iniLabel (delayTitle, "DELAY", ORANGE);
    iniLabel (reverbTitle, "REVERB", ORANGE);

    reverbTypeLabel.setFont (monospaced (juce::Font::plain));
    reverbTypeLabel.setColour (juce::Label::textColourId, CAPTION);
}

void FXSection::fillCombos()
{
    reverbTypeBox.addItem ("ROOM", 1);
    reverbTypeBox.addItem ("HALL", 2);
    reverbTypeBox.addItem ("PLATE", 3);
    for (size_t column = 0; column < typeBoxes.size(); ++column)
        fillTypeCombo (*typeBoxes[column], TYPE_PARAMETERS[column]);
    // Shows ROOM whatever the reverb holds; nothing is written until the user picks another item.
    reverbTypeBox.setSelectedId (1, juce::dontSendNotification);
    // Item IDs start at 1, so ID 1 becomes preset 0. An empty selection has ID 0, which becomes
    // index -1, and applyReverbPreset ignores it.
    reverbTypeBox.onChange = [this] { applyReverbPreset (reverbTypeBox.getSelectedId() - 1); };
}

void FXSection::styleSyncButton()
{
    // SYNC works as a latch. Its on/off state is what ButtonAttachment reads and writes for
    // "fx3_sync".
    delaySyncButton.setClickingTogglesState (true);
    delaySyncButton.setColour (juce::TextButton::buttonColourId, CONTROL_BACKGROUND);
    delaySyncButton.setColour (juce::TextButton::buttonOnColourId, ORANGE.withAlpha (0.3f));
    delaySyncButton.setColour (juce::TextButton::textColourOffId, CAPTION);
    delaySyncButton.setColour (juce::TextButton::textColourOnId, ORANGE);
}

void FXSection::addControls()
{
    for (auto* knob : knobs)
        addAndMakeVisible (knob);
    for (auto* caption : captions)
        addAndMakeVisible (caption);
    for (auto* label : { &distTitle, &modTitle, &delayTitle, &reverbTitle, &reverbTypeLabel })
        addAndMakeVisible (label);
    for (auto* combo : allCombos())
        addAndMakeVisible (combo);
    addAndMakeVisible (delaySyncButton);
}

// In the order of the controls: each effect's type, then its knobs; SYNC after the delay's knobs.
void FXSection::attachControls()
{
    auto& tree = processor.apvts;
    const auto attachKnob = [this, &tree] (size_t k) {
        // The knob at index k is bound to KNOB_PARAMETERS[k]. Reordering either array without the
        // other would bind knobs to the wrong parameters.
        knobAttachments[k] = std::make_unique<SliderAttachment> (tree, KNOB_PARAMETERS[k], *knobs[k]);
    };
    for (size_t column = 0; column < typeBoxes.size(); ++column)
    {
        typeAttachments[column] = std::make_unique<ComboBoxAttachment> (tree, TYPE_PARAMETERS[column], *typeBoxes[column]);
        // Column 0 takes knobs 0..2, column 1 takes 3..5 and column 2 takes 6..8. For example,
        // column 2 with i = 1 gives 2 * 3 + 1 = 7, the delay feedback knob.
        for (size_t i = 0; i < knobsPerEffect; ++i)
            attachKnob (column * knobsPerEffect + i);
    }
    syncAttachment = std::make_unique<ButtonAttachment> (tree, "fx3_sync", delaySyncButton);
    for (size_t k = firstReverbKnob; k < knobs.size(); ++k)
        attachKnob (k);
}

std::array<juce::ComboBox*, 4> FXSection::allCombos() { return { &distTypeBox, &modTypeBox, &delayTypeBox, &reverbTypeBox }; }

// A missing or non-choice parameter leaves its combo empty.
void FXSection::fillTypeCombo (juce::ComboBox& combo, const juce::String& parameterId)
{
    PanelStyle::addChoices (combo, processor.apvts, parameterId);
}

void FXSection::applyReverbPreset (int index)
{
    // Each row holds values in the parameters' own units, in REVERB_PARAMETERS order.
    // convertTo0to1 below maps them into each parameter's normalised range.
    static constexpr float presets[3][4] = {
        { 0.30f, 0.65f, 5.0f, 0.25f },  // ROOM
        { 0.75f, 0.30f, 22.0f, 0.40f }, // HALL
        { 0.50f, 0.75f, 0.0f, 0.35f },  // PLATE
    };
    if (index < 0 || index > 2)
        return;

    const auto& row = presets[index];
    // A parameter ID missing from the tree is skipped, and the other three are still written.
    for (size_t i = 0; i < 4; ++i)
        if (auto* parameter = processor.apvts.getParameter (REVERB_PARAMETERS[i]))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (row[i]));
}

void FXSection::paint (juce::Graphics&) {}

void FXSection::resized()
{
    // The width is split into four equal columns: three effect columns, then the reverb in the
    // last. For example, a width of 800 gives c = 200, and the effect columns start at x 8, 208
    // and 408.
    const int c = getWidth() / 4;
    for (int column = 0; column < static_cast<int> (typeBoxes.size()); ++column)
        layOutEffectColumn (column, column * c + 8, c);
    layOutReverbColumn (c);
}

void FXSection::layOutEffectColumn (int column, int x0, int c)
{
    const auto col = static_cast<size_t> (column);
    effectTitles[col]->setBounds (x0, 4, c - 16, 11);
    const bool isDelay = column == 2;
    // The delay's menu is 32 px narrower to leave room for SYNC. With c = 200, the menu spans
    // 408..560 and SYNC spans 564..592, which is 8 px short of the column's end.
    typeBoxes[col]->setBounds (x0, 17, isDelay ? c - 48 : c - 16, 16);
    if (isDelay)
        delaySyncButton.setBounds (3 * c - 36, 17, 28, 16);

    // Three equal knob slots share the column's inner width, and each 28 px knob is centred in its
    // slot. With c = 200, p = 61 and o = 16.
    const int p = (c - 16) / 3;
    const int o = (p - knobSize) / 2;
    for (size_t i = 0; i < knobsPerEffect; ++i)
    {
        const auto k = col * knobsPerEffect + i;
        const int x = x0 + static_cast<int> (i) * p;
        knobs[k]->setBounds (x + o, 37, knobSize, knobSize);
        captions[k]->setBounds (x, 67, p, 10);
    }
}

void FXSection::layOutReverbColumn (int c)
{
    // The reverb column starts at the fourth quarter. The TYPE caption takes x0..x0+22, and the
    // menu starts 2 px after it and runs to 8 px before the right edge.
    const int x0 = 3 * c + 8;
    reverbTitle.setBounds (x0, 4, c - 16, 11);
    reverbTypeLabel.setBounds (x0, 17, 22, 10);
    reverbTypeBox.setBounds (3 * c + 32, 15, c - 40, 16);

    // Four slots here instead of three. With c = 200, p = 46 and o = 9. The row sits 2 px higher
    // than the effect knobs, like the menu.
    const int p = (c - 16) / 4;
    const int o = (p - knobSize) / 2;
    for (size_t k = firstReverbKnob; k < knobs.size(); ++k)
    {
        const int x = x0 + static_cast<int> (k - firstReverbKnob) * p;
        knobs[k]->setBounds (x + o, 35, knobSize, knobSize);
        captions[k]->setBounds (x, 65, p, 10);
    }
}
