/*
 * Builds one oscillator panel and keeps it in step with the processor's parameter tree. The
 * constructor creates the knobs, selector buttons, title and combos, caches raw pointers to the
 * "_table" and "_wt_mode" values, and then attaches each control to a parameter named from the
 * prefix. Only the oscillator 1 panel gets the two shared pitch-envelope knobs. Clicking a button
 * never toggles it: the click writes a parameter, and a 30 Hz timer recolours the buttons when the
 * watched table or mode has moved. LOAD WAV opens an asynchronous chooser. Its reply imports the
 * file into the bank and selects this oscillator's user table, or shows why the file was refused.
 */
#include "OscSection.h"
#include "PanelStyle.h"

#include "EditorDialogs.h"
#include "UI/EditorLayout.h"
#include "PluginProcessor.h"

#include <cmath>
#include <optional>

namespace
{
const juce::Colour GREY { 0xFF111318 };
const juce::Colour DIM { 0xFF7A8099 };
const juce::Colour OUTLINE { 0xFF2B2A2F };
const juce::Colour BRIGHT { 0xFFE8EDF8 };

constexpr int KNOB_SIZE = 46;
// Knob rows start below the family buttons, which end at 78 + 15 = 93. Rows step 66 px: a 46 px
// knob, a 2 px gap and a 10 px caption take 58 px, which leaves 8 px between rows.
constexpr int FIRST_ROW_Y = 106;
constexpr int ROW_STEP = 66;

// column and row place an entry in the 3 by 3 knob grid that resized lays out.
struct KnobSpec
{
    const char* caption;
    const char* id;     // appended to the prefix, or the whole ID when shared
    bool shared;        // a parameter without prefix, shown on the oscillator 1 panel only
    int column, row;
};

// An entry's position here is its index into knobs, captions and knobAttachments. Each column/row
// pair is used once, so the nine entries fill the grid exactly.
const std::array<KnobSpec, OscSection::numKnobs> KNOBS { {
    { "POS", "_position", false, 0, 0 },
    { "COARSE", "_coarse", false, 1, 0 },
    { "FINE", "_fine", false, 2, 0 },
    { "LEVEL", "_level", false, 0, 1 },
    { "PAN", "_pan", false, 1, 1 },
    { "DETUNE", "_detune", false, 2, 1 },
    { "WIDTH", "_width", false, 0, 2 },
    { "P.ATK", "pitchenv_attack", true, 1, 2 },
    { "P.AMT", "pitchenv_amount", true, 2, 2 },
} };

struct ComboSpec
{
    const char* caption;
    const char* suffix;
};

// The order matches comboAreas in resized: the first two combos sit side by side and the third
// spans both. Combo i's caption is captions[numKnobs + i].
const std::array<ComboSpec, OscSection::numCombos> COMBOS { {
    { "UNISON", "_unison" },
    { "PHASE", "_phase_mode" },
    { "MODE", "_wt_mode" },
} };

// Family button i writes i to "_table", so this order is the table index order.
const std::array<const char*, OscSection::numFamilies> FAMILY_TEXTS { "SIN", "SAW", "SQR", "SPC", "F.A", "F.E", "BS1" };

// These are the "_wt_mode" values the SCAN button switches between. Any other mode leaves SCAN
// unlit, and a click on SCAN then goes to scan mode.
constexpr int SCAN_MODE = 2;
constexpr int SINGLE_MODE = 0;

juce::Font captionFont (int styleFlags = juce::Font::plain)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), 8.0f, styleFlags);
}

// Nearest integer, halves away from zero; none for a value that is not a number or far out of any range.
std::optional<int> nearestInt (float value)
{
    // The bound keeps the lround result inside int range. For example, 2.5 gives 3 and -2.5 gives
    // -3. NaN or infinity gives no value, which compares unequal to every index, so no button
    // lights.
    if (! std::isfinite (value) || std::abs (value) > 1.0e6f)
        return std::nullopt;
    return static_cast<int> (std::lround (value));
}

// Gives the end of the warning sentence for each refusal kind. none and notUsable fall through to
// the generic reason below.
juce::String whyNotLoaded (ReadProblem::Kind problem)
{
    switch (problem)
    {
        case ReadProblem::Kind::missing:
            return "does not exist.";
        case ReadProblem::Kind::notRegularFile:
            return "is not a regular file.";
        case ReadProblem::Kind::tooLarge:
            return "is too large to be a wavetable source.";
        case ReadProblem::Kind::unreadable:
            return "cannot be read.";
        case ReadProblem::Kind::tooShort:
            return "is too short: a wavetable is made from at least 8 samples.";
        case ReadProblem::Kind::none:
        case ReadProblem::Kind::notUsable:
            break;
    }
    return "is not a WAV or AIFF file that can be read.";
}

// A parameter that does not exist gives no value. A relaxed load is enough because the value only
// drives colours.
std::optional<int> nearestInt (const std::atomic<float>* raw)
{
    if (raw == nullptr)
        return std::nullopt;
    return nearestInt (raw->load (std::memory_order_relaxed));
}
} // namespace

// The raw value pointers are fetched before the timer starts, so its ticks read real values.
// attachControls runs last, after setUpCombos has filled each combo with its parameter's choices,
// so each combo attachment can select an existing item.
OscSection::OscSection (OstrelWaveAudioProcessor& owner, const juce::String& parameterPrefix, juce::Colour accentColour)
    : processor (owner), prefix (parameterPrefix), accent (accentColour)
{
    setUpKnobs();
    tableValue = processor.apvts.getRawParameterValue (prefix + "_table");
    wtModeValue = processor.apvts.getRawParameterValue (prefix + "_wt_mode");
    setUpButtons();
    setUpTitle();
    startTimerHz (30);
    setUpCombos();
    attachControls();
}

OscSection::~OscSection() = default;

// A shared knob exists only on the oscillator 1 panel. Other panels skip it in setup and in
// attachment, so it is never added or bound.
bool OscSection::hasKnob (int index) const
{
    return isOsc1() || ! KNOBS[static_cast<size_t> (index)].shared;
}

// The knobs have no text box. The look and feel draws a value readout only on a slider without
// one, so these knobs show it on hover.
void OscSection::setUpKnobs()
{
    for (int i = 0; i < numKnobs; ++i)
    {
        if (! hasKnob (i))
            continue;

        auto& knob = knobs[static_cast<size_t> (i)];
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setColour (juce::Slider::thumbColourId, accent);
        knob.setColour (juce::Slider::rotarySliderFillColourId, accent);
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, OUTLINE);
        addAndMakeVisible (knob);

        auto& caption = captions[static_cast<size_t> (i)];
        caption.setText (KNOBS[static_cast<size_t> (i)].caption, juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::centred);
        caption.setFont (captionFont());
        caption.setColour (juce::Label::textColourId, DIM);
        addAndMakeVisible (caption);
    }
}

// clickingTogglesState is off, so the toggle state stays false. Selection is shown instead by
// showSelection, which swaps the plain and text colours. onAlpha should match the
// selectedFillAlpha passed to showSelection for the same button.
void OscSection::setUpSelector (juce::TextButton& button, float onAlpha)
{
    button.setClickingTogglesState (false);
    button.setColour (juce::TextButton::buttonColourId, GREY);
    button.setColour (juce::TextButton::buttonOnColourId, accent.withAlpha (onAlpha));
    button.setColour (juce::TextButton::textColourOffId, DIM);
    button.setColour (juce::TextButton::textColourOnId, accent);
    addAndMakeVisible (button);
}

void OscSection::setUpButtons()
{
    for (int i = 0; i < numFamilies; ++i)
    {
        auto& button = familyButtons[static_cast<size_t> (i)];
        button.setButtonText (FAMILY_TEXTS[static_cast<size_t> (i)]);
        setUpSelector (button, 0.22f);
        // The family index is passed as a real value; writeParameter maps it through the
        // parameter's range.
        button.onClick = [this, i] { writeParameter (prefix + "_table", static_cast<float> (i)); };
    }

    setUpSelector (scanButton, 0.35f);
    scanButton.onClick = [this] { toggleScan(); };

    // LOAD WAV skips setUpSelector. Its text starts at accent 0.7, and showSelection later sets it
    // to accent 0.55 when the button is unselected.
    loadWavButton.setColour (juce::TextButton::buttonColourId, GREY);
    loadWavButton.setColour (juce::TextButton::textColourOffId, accent.withAlpha (0.7f));
    loadWavButton.onClick = [this] { triggerWavLoad(); };
    addAndMakeVisible (loadWavButton);
}

void OscSection::setUpTitle()
{
    titleLabel.setText (isOsc1() ? "OSCILLATOR 1" : "OSCILLATOR 2", juce::dontSendNotification);
    titleLabel.setFont (captionFont (juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible (titleLabel);
}

void OscSection::setUpCombos()
{
    for (int i = 0; i < numCombos; ++i)
    {
        auto& combo = combos[static_cast<size_t> (i)];
        combo.setColour (juce::ComboBox::backgroundColourId, GREY);
        combo.setColour (juce::ComboBox::textColourId, BRIGHT);
        combo.setColour (juce::ComboBox::outlineColourId, OUTLINE);
        combo.setColour (juce::ComboBox::arrowColourId, accent);
        addAndMakeVisible (combo);

        auto& caption = captions[static_cast<size_t> (numKnobs + i)];
        caption.setText (COMBOS[static_cast<size_t> (i)].caption, juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::centredLeft);
        caption.setFont (captionFont());
        caption.setColour (juce::Label::textColourId, DIM);
        addAndMakeVisible (caption);

        // The combo takes its items from the parameter with this ID.
        const auto id = prefix + COMBOS[static_cast<size_t> (i)].suffix;
        PanelStyle::addChoices (combo, processor.apvts, id);
    }
}

// A shared knob uses its ID whole; every other control uses the prefix plus a suffix. An
// attachment is made only when the parameter exists, so a missing one leaves its control unbound.
// The knob's component ID is set either way.
void OscSection::attachControls()
{
    auto& tree = processor.apvts;
    for (int i = 0; i < numKnobs; ++i)
    {
        if (! hasKnob (i))
            continue;
        const auto& spec = KNOBS[static_cast<size_t> (i)];
        const juce::String id = spec.shared ? juce::String (spec.id) : prefix + spec.id;
        auto& knob = knobs[static_cast<size_t> (i)];
        if (tree.getParameter (id) != nullptr)
            knobAttachments[static_cast<size_t> (i)] = std::make_unique<SliderAttachment> (tree, id, knob);
        knob.setComponentID (id);
    }

    for (int i = 0; i < numCombos; ++i)
    {
        const auto id = prefix + COMBOS[static_cast<size_t> (i)].suffix;
        if (tree.getParameter (id) != nullptr)
            comboAttachments[static_cast<size_t> (i)] = std::make_unique<ComboBoxAttachment> (tree, id, combos[static_cast<size_t> (i)]);
    }
}

void OscSection::paint (juce::Graphics&) {}

// Only the width drives the layout. For example, with w = 300: half = 138, cell = 31, col = 94 and
// kx = 24. The seven family buttons cover x 8 to 225, SCAN takes the next two cells (225 to 286),
// and the middle knob column starts at 8 + 24 + 94 = 126.
void OscSection::resized()
{
    const int w = getWidth();
    const int half = (w - 24) / 2;
    const int cell = (w - 16) / 9;
    const int col = (w - 16) / 3;
    const int kx = (col - KNOB_SIZE) / 2;

    titleLabel.setBounds (8, 0, w - 74, 11);
    loadWavButton.setBounds (EditorLayout::oscLoadWavButton (w));

    // The third combo is 2 * half + 8 wide, so it ends at 2 * half + 16, where the second combo
    // ends. Each caption sits in the 10 px strip just above its combo.
    const std::array<juce::Rectangle<int>, numCombos> comboAreas { {
        { 8, 28, half, 17 },
        { half + 16, 28, half, 17 },
        { 8, 58, 2 * half + 8, 17 },
    } };
    for (size_t i = 0; i < comboAreas.size(); ++i)
    {
        combos[i].setBounds (comboAreas[i]);
        captions[static_cast<size_t> (numKnobs) + i].setBounds (comboAreas[i].withY (comboAreas[i].getY() - 10).withHeight (10));
    }

    for (int i = 0; i < numFamilies; ++i)
        familyButtons[static_cast<size_t> (i)].setBounds (8 + i * cell, 78, cell - 1, 15);
    scanButton.setBounds (8 + numFamilies * cell, 78, 2 * cell - 1, 15);

    for (int i = 0; i < numKnobs; ++i)
    {
        const auto& spec = KNOBS[static_cast<size_t> (i)];
        const int y = FIRST_ROW_Y + spec.row * ROW_STEP;
        knobs[static_cast<size_t> (i)].setBounds (8 + kx + spec.column * col, y, KNOB_SIZE, KNOB_SIZE);
        captions[static_cast<size_t> (i)].setBounds (8 + spec.column * col, y + KNOB_SIZE + 2, col, 10);
    }
}

// Only the plain fill and the off text colour change, because these buttons never enter the on
// state.
void OscSection::showSelection (juce::TextButton& button, bool selected, float selectedFillAlpha, juce::Colour unselectedText)
{
    button.setColour (juce::TextButton::buttonColourId, selected ? accent.withAlpha (selectedFillAlpha) : GREY);
    button.setColour (juce::TextButton::textColourOffId, selected ? accent : unselectedText);
}

void OscSection::timerCallback()
{
    // Only a moved selection is recoloured.
    using Watch = decltype (selectionShown);
    if (! selectionShown.changed ({ Watch::read (tableValue), Watch::read (wtModeValue) }))
        return;

    // The table value is rounded to the nearest index, so 3.0 lights family 3. The user-table
    // index (9 for oscillator 1, 10 otherwise) lights LOAD WAV instead.
    if (tableValue != nullptr)
    {
        const auto table = nearestInt (tableValue);
        for (int i = 0; i < numFamilies; ++i)
            showSelection (familyButtons[static_cast<size_t> (i)], table == i, 0.22f, DIM);
        showSelection (loadWavButton, table == ownUserTable(), 0.22f, accent.withAlpha (0.55f));
    }

    if (wtModeValue != nullptr)
        showSelection (scanButton, nearestInt (wtModeValue) == SCAN_MODE, 0.35f, DIM);
}

// A real value goes through the parameter's own range into 0..1, and the host is notified. An
// unknown ID does nothing.
void OscSection::writeParameter (const juce::String& id, float realValue)
{
    if (auto* parameter = processor.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

// The current mode is read from the parameter itself, mapped back to its real value and rounded.
// Scan mode goes to single mode, and every other mode goes to scan.
void OscSection::toggleScan()
{
    auto* parameter = processor.apvts.getParameter (prefix + "_wt_mode");
    if (parameter == nullptr)
        return;
    const auto mode = nearestInt (parameter->convertFrom0to1 (parameter->getValue()));
    writeParameter (prefix + "_wt_mode", static_cast<float> (mode == SCAN_MODE ? SINGLE_MODE : SCAN_MODE));
}

void OscSection::triggerWavLoad()
{
    EditorDialogs::ChooserRequest request;
    request.title = "Load Single-Cycle WAV";
    request.initialFileOrDirectory = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    request.filePatterns = "*.wav;*.aiff;*.aif";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    request.useNativeDialog = true;

    // The answer can come after the panel has gone (the editor closed while the chooser was open).
    EditorDialogs::launchChooser (chooser, request, [safeThis = juce::Component::SafePointer<OscSection> (this)] (const juce::Array<juce::File>& chosen) {
        // A cancelled chooser gives an empty array and is ignored. Only the first chosen file is
        // imported.
        if (safeThis != nullptr && ! chosen.isEmpty())
            safeThis->importFile (chosen.getFirst());
    });
}

// Oscillator 1 imports into slot 0 and any other panel into slot 1. On success "_table" moves to
// this panel's user table, so the next timer tick lights LOAD WAV. On failure the bank's reported
// kind picks the reason shown.
void OscSection::importFile (const juce::File& file)
{
    // The bank refuses what it cannot read (missing, too large, a header no real file has) and changes nothing.
    const int slot = isOsc1() ? 0 : 1;
    auto problem = ReadProblem::Kind::none;
    if (processor.wavetableBank.importUserTable (slot, file, problem))
        writeParameter (prefix + "_table", static_cast<float> (ownUserTable()));
    else
        EditorDialogs::showWarning ("Wavetable Not Loaded", "The wavetable was not loaded: the file\n"
                                                                + file.getFullPathName() + "\n" + whyNotLoaded (problem));
}
