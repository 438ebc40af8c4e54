/*
 * Lays out a modulation matrix of numRows rows under a title bar. Each row has a row number, an
 * enable toggle, source and destination menus and a depth slider, bound to the "modN_source",
 * "modN_dest", "modN_depth" and "modN_enabled" parameters, with N starting at 1. setUpRow fills
 * each row's menus from SRC_NAMES and DST_NAMES before attaching them, so the attachments select
 * among existing items. resized stacks the rows at an even pitch below the title bar.
 */
#include "ModMatrixSection.h"

#include "PluginProcessor.h"

namespace
{
const juce::Colour MENU_BACKGROUND { 0xFF111318 };
const juce::Colour MENU_TEXT { 0xFFE8EDF8 };
const juce::Colour OUTLINE { 0xFF2B2A2F };
const juce::Colour STEEL { 0xFF7A80A0 };
const juce::Colour CYAN { 0xFF00D4FF };
const juce::Colour ROW_NUMBER { 0xFF5A6080 };
const juce::Colour BACKGROUND { 0xFF0A0B10 };
const juce::Colour TITLE_BAR { 0xFF4A5070 };
const juce::Colour BORDER { 0xFF1C2030 };

constexpr int titleBarHeight = 14;

void styleMenu (juce::ComboBox& menu, const juce::StringArray& items)
{
    menu.setColour (juce::ComboBox::backgroundColourId, MENU_BACKGROUND);
    menu.setColour (juce::ComboBox::textColourId, MENU_TEXT);
    menu.setColour (juce::ComboBox::outlineColourId, OUTLINE);
    menu.setColour (juce::ComboBox::arrowColourId, STEEL);
    // Item IDs start at 1 because a ComboBox reserves ID 0 for no selection; the menu order must
    // match the choice order of the bound parameter.
    menu.addItemList (items, 1);
}
} // namespace

// Source names, in the choice order the "_source" parameters are expected to use.
const juce::StringArray ModMatrixSection::SRC_NAMES { "ENV 1", "ENV 2", "ENV 3", "LFO 1", "LFO 2",
                                                      "VEL", "NOTE", "AFTERTOUCH", "MOD WHEEL", "BREATH",
                                                      "MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4", "MIDI CC" };

// Destination names, in the choice order the "_dest" parameters are expected to use.
const juce::StringArray ModMatrixSection::DST_NAMES { "OSC1 PITCH", "OSC2 PITCH", "OSC1 WT POS", "OSC2 WT POS",
                                                      "OSC1 LEVEL", "OSC2 LEVEL", "OSC1 PAN", "OSC2 PAN",
                                                      "OSC1 DETUNE", "OSC2 DETUNE", "FILTER CUTOFF", "FILTER RES",
                                                      "FILTER DRIVE", "LFO1 RATE", "LFO2 RATE", "LFO1 DEPTH",
                                                      "LFO2 DEPTH", "ENV1 DEPTH", "AMP" };

ModMatrixSection::ModMatrixSection (OstrelWaveAudioProcessor& owner) : processor (owner)
{
    for (int row = 0; row < numRows; ++row)
        setUpRow (row);
}

// The attachments are released before the controls by their declaration order.
ModMatrixSection::~ModMatrixSection() = default;

void ModMatrixSection::setUpRow (int row)
{
    const auto r = static_cast<size_t> (row);

    auto& source = sourceBoxes[r];
    styleMenu (source, SRC_NAMES);
    addAndMakeVisible (source);

    auto& dest = destBoxes[r];
    styleMenu (dest, DST_NAMES);
    addAndMakeVisible (dest);

    auto& depth = depthSliders[r];
    depth.setSliderStyle (juce::Slider::LinearHorizontal);
    depth.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    depth.setColour (juce::Slider::thumbColourId, STEEL);
    depth.setColour (juce::Slider::trackColourId, OUTLINE);
    addAndMakeVisible (depth);

    auto& enable = enableButtons[r];
    enable.setColour (juce::ToggleButton::tickColourId, CYAN);
    enable.setColour (juce::ToggleButton::tickDisabledColourId, OUTLINE);
    addAndMakeVisible (enable);

    auto& number = rowLabels[r];
    // Two-digit, one-based numbers: row 0 shows "01".
    number.setText (juce::String::formatted ("%02d", row + 1), juce::dontSendNotification);
    number.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 9.0f, juce::Font::plain));
    number.setColour (juce::Label::textColourId, ROW_NUMBER);
    number.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (number);

    auto& tree = processor.apvts;
    // Row 0 binds to "mod1_source" and so on.
    const auto slot = "mod" + juce::String (row + 1);
    sourceAttachments[r] = std::make_unique<ComboBoxAttachment> (tree, slot + "_source", source);
    destAttachments[r] = std::make_unique<ComboBoxAttachment> (tree, slot + "_dest", dest);
    depthAttachments[r] = std::make_unique<SliderAttachment> (tree, slot + "_depth", depth);
    enableAttachments[r] = std::make_unique<ButtonAttachment> (tree, slot + "_enabled", enable);
}

void ModMatrixSection::paint (juce::Graphics& g)
{
    g.fillAll (BACKGROUND);

    const auto titleBar = getLocalBounds().withHeight (titleBarHeight);
    g.setColour (TITLE_BAR);
    g.fillRect (titleBar);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 8.0f, juce::Font::bold));
    g.drawText ("MOD MATRIX", titleBar, juce::Justification::centred, true);

    g.setColour (BORDER);
    g.drawRect (getLocalBounds(), 1);
}

void ModMatrixSection::resized()
{
    // The 18 pixels cover the 14-pixel title bar plus margins; any remainder of the division is
    // left empty at the bottom.
    const int pitch = (getHeight() - 18) / numRows;
    const int controlHeight = pitch - 2;
    // Two equal menus share what remains after 106 fixed pixels for number, toggle, gaps and the
    // 50-pixel slider. At width 306, menuWidth = 100: source 48..148, dest 152..252, depth
    // 256..306.
    const int menuWidth = (getWidth() - 106) / 2;

    for (size_t r = 0; r < static_cast<size_t> (numRows); ++r)
    {
        // Rows start at y 19, one row pitch apart, just below the title bar.
        const int y = 19 + static_cast<int> (r) * pitch;
        rowLabels[r].setBounds (4, y, 20, controlHeight);
        enableButtons[r].setBounds (28, y, 16, controlHeight);
        sourceBoxes[r].setBounds (48, y, menuWidth, controlHeight);
        destBoxes[r].setBounds (menuWidth + 52, y, menuWidth, controlHeight);
        depthSliders[r].setBounds (2 * menuWidth + 56, y, 50, controlHeight);
    }
}
