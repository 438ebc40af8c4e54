/*
 * Builds the envelope panel: five stage knobs and a curve menu for each of the two envelopes, all
 * bound to the processor's parameter state, plus two tabs that choose which envelope the graph
 * draws. The constructor wires everything in order: tabs, knobs, curve menus with their choices,
 * attachments, then raw value pointers that paint and the timer read. A 30 Hz timer compares the
 * shown envelope's values with those last drawn and repaints only on a change. adsrShape turns
 * stage lengths into break points across the display, and drawADSR strokes them.
 */
#include "EnvelopeSection.h"

#include "PluginProcessor.h"
#include "UI/EditorLayout.h"
#include "UI/PanelStyle.h"

#include <cmath>

namespace
{
// Accent colour for every control, caption and the graph.
constexpr juce::uint32 GREEN = 0xFFD4A800;
// Graph and sign colour used instead of the accent while the filter envelope's depth is below
// zero.
constexpr juce::uint32 NEGATIVE_DEPTH = 0xFF00D4FF;

// The graph draws the sustain stage as this long, whatever the note length.
constexpr float drawnSustainSeconds = 0.15f;
// Longer than any stage the parameters allow; keeps the sum finite for absurd raw values.
constexpr float longestStage = 1.0e6f;

// Suffixes joined to "env1" or "env2" to form parameter and component IDs; index k matches
// stageCaptions and each knob array.
constexpr std::array<const char*, 5> stageIds { "_attack", "_decay", "_sustain", "_hold", "_release" };
constexpr std::array<const char*, 5> stageCaptions { "ATK", "DCY", "SUS", "HLD", "REL" };

using PanelStyle::monospaced;
using PanelStyle::readFinite;

// Non-finite input (NaN or either infinity) and negatives become 0, so the sum in adsrShape stays
// finite and no stage runs backwards.
float stageSeconds (float seconds) noexcept
{
    return std::isfinite (seconds) ? juce::jlimit (0.0f, longestStage, seconds) : 0.0f;
}
} // namespace

EnvelopeSection::EnvelopeSection (OstrelWaveAudioProcessor& processorToUse) : processor (processorToUse)
{
    initTabs();

    for (size_t k = 0; k < env1Knobs.size(); ++k)
    {
        env1Labels[k].setText (stageCaptions[k], juce::dontSendNotification);
        iniKnob (env1Knobs[k], env1Labels[k]);
    }
    for (size_t k = 0; k < env2Knobs.size(); ++k)
    {
        env2Labels[k].setText (stageCaptions[k], juce::dontSendNotification);
        iniKnob (env2Knobs[k], env2Labels[k]);
    }

    initCurveMenu (env1CurveBox, env1CurveLabel, "env1_curve");
    initCurveMenu (env2CurveBox, env2CurveLabel, "env2_curve");

    attachEnvelope ("env1", env1Knobs, env1CurveBox, env1Attachments, curveAttachments[0]);
    attachEnvelope ("env2", env2Knobs, env2CurveBox, env2Attachments, curveAttachments[1]);

    // Only env1 reads a depth parameter; paint looks at depth only while env1 is shown.
    envValues[0] = fetchRawValues ("env1", true);
    envValues[1] = fetchRawValues ("env2", false);

    for (size_t k = 0; k < stageIds.size(); ++k)
    {
        env1Knobs[k].setComponentID (juce::String ("env1") + stageIds[k]);
        env2Knobs[k].setComponentID (juce::String ("env2") + stageIds[k]);
    }

    PanelStyle::styleTitle (titleLabel, "ENVELOPE", juce::Colour (GREEN));
    addAndMakeVisible (titleLabel);

    // Index 1 is the AMP ENV tab, so the panel opens on env2.
    showEnv (1);
    startTimerHz (30);
}

EnvelopeSection::~EnvelopeSection()
{
    stopTimer();
}

void EnvelopeSection::initTabs()
{
    // Text index matches currentEnv: 0 is env1 (filter), 1 is env2 (amp).
    static constexpr const char* texts[] { "FILTER ENV", "AMP ENV" };
    for (int i = 0; i < static_cast<int> (tabButtons.size()); ++i)
    {
        auto& tab = tabButtons[static_cast<size_t> (i)];
        tab.setButtonText (texts[i]);
        // Only showEnv sets the lit state, so clicking the tab already shown keeps it lit.
        tab.setClickingTogglesState (false);
        PanelStyle::styleSelector (tab, juce::Colour (GREEN), 0.25f);
        addAndMakeVisible (tab);
        tab.onClick = [this, i] { showEnv (i); };
    }
}

void EnvelopeSection::iniKnob (juce::Slider& knob, juce::Label& caption)
{
    PanelStyle::styleKnob (knob, caption, juce::Colour (GREEN));
    addAndMakeVisible (knob);
    addAndMakeVisible (caption);
}

void EnvelopeSection::iniCombo (juce::ComboBox& menu)
{
    PanelStyle::styleCombo (menu, juce::Colour (GREEN));
    addAndMakeVisible (menu);
}

// The curve captions keep the look-and-feel's label colour and justification.
void EnvelopeSection::initCurveMenu (juce::ComboBox& menu, juce::Label& caption, const juce::String& parameterId)
{
    iniCombo (menu);
    caption.setFont (monospaced (8.0f, juce::Font::plain));
    addAndMakeVisible (caption);
    // The choices go in before attachEnvelope creates the menu's attachment, so the menu already
    // has its items when the attachment selects the parameter's value.
    PanelStyle::addChoices (menu, processor.apvts, parameterId);
}

void EnvelopeSection::attachEnvelope (const juce::String& prefix, std::array<FiniteSlider, 5>& knobs,
                                      juce::ComboBox& curveBox,
                                      std::array<std::unique_ptr<SliderAttachment>, 5>& attachments,
                                      std::unique_ptr<ComboBoxAttachment>& curveAttachment)
{
    for (size_t k = 0; k < knobs.size(); ++k)
        attachments[k] = std::make_unique<SliderAttachment> (processor.apvts, prefix + stageIds[k], knobs[k]);
    curveAttachment = std::make_unique<ComboBoxAttachment> (processor.apvts, prefix + "_curve", curveBox);
}

// Keeps pointers to the parameters' live raw values, so paint and the timer read current values
// without going through the attachments.
EnvelopeSection::EnvRawValues EnvelopeSection::fetchRawValues (const juce::String& prefix, bool withDepth) const
{
    auto& state = processor.apvts;
    EnvRawValues values;
    values.attack = state.getRawParameterValue (prefix + "_attack");
    values.decay = state.getRawParameterValue (prefix + "_decay");
    values.sustain = state.getRawParameterValue (prefix + "_sustain");
    values.hold = state.getRawParameterValue (prefix + "_hold");
    values.release = state.getRawParameterValue (prefix + "_release");
    if (withDepth)
        values.depth = state.getRawParameterValue (prefix + "_depth");
    return values;
}

void EnvelopeSection::showEnv (int index)
{
    // Any index above 0 means env2, anything else env1; both tab lit states follow from that one
    // choice.
    currentEnv = index > 0 ? 1 : 0;
    tabButtons[0].setToggleState (index <= 0, juce::dontSendNotification);
    tabButtons[1].setToggleState (currentEnv == 1, juce::dontSendNotification);
    repaint();
}

void EnvelopeSection::timerCallback()
{
    const auto& values = envValues[static_cast<size_t> (currentEnv)];
    using Watch = decltype (drawnFrom);
    // The envelope index is watched too, so switching to an envelope with the same values still
    // counts as a change.
    if (drawnFrom.changed ({ static_cast<float> (currentEnv), Watch::read (values.attack), Watch::read (values.hold),
                             Watch::read (values.decay), Watch::read (values.sustain), Watch::read (values.release),
                             Watch::read (values.depth) }))
        repaint();
}

// Example: attack 0.1, hold 0, decay 0.2, release 0.35 gives total 0.1 + 0 + 0.2 + 0.15 + 0.35 =
// 0.8; in a 380-pixel area the break points sit 47.5, 47.5, 142.5 and 213.75 pixels from the left.
EnvelopeSection::Shape EnvelopeSection::adsrShape (juce::Rectangle<float> area, float attack, float hold, float decay,
                                                   float sustain, float release) noexcept
{
    const float a = stageSeconds (attack), hd = stageSeconds (hold), d = stageSeconds (decay);
    const float r = stageSeconds (release);

    Shape shape;
    shape.total = a + hd + d + drawnSustainSeconds + r;
    shape.drawn = shape.total >= 0.001f;
    shape.top = area.getY() + 2.0f;
    shape.bottom = area.getBottom() - 1.0f;

    // NaN and anything below 0 sit on the floor, anything above 1 at the peak.
    const float level = std::isnan (sustain) || sustain < 0.0f ? 0.0f : std::min (sustain, 1.0f);
    // With top 23, bottom 110 and sustain 0.6, sustainY = 23 + 87 × 0.4 = 57.8.
    shape.sustainY = shape.top + (shape.bottom - shape.top) * (1.0f - level);

    // Ends of attack, hold, decay and the drawn sustain; release runs from the last one to the
    // right edge.
    const std::array<float, 4> ends { a, a + hd, a + hd + d, a + hd + d + drawnSustainSeconds };
    for (size_t k = 0; k < ends.size(); ++k)
        shape.breakX[k] = area.getX() + area.getWidth() * std::min (1.0f, ends[k] / shape.total);
    return shape;
}

void EnvelopeSection::drawADSR (juce::Graphics& g, juce::Rectangle<float> area, float attack, float hold,
                                float decay, float sustain, float release, juce::Colour colour)
{
    const auto shape = adsrShape (area, attack, hold, decay, sustain, release);
    if (! shape.drawn)
        return;

    // Mitred corners of the glow reach past the break points at sharp corners: keep them inside the graph.
    juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());

    // Rises from the floor at the left edge to the peak, stays flat through hold, falls to the
    // sustain level, stays flat, then falls to the floor at the right edge.
    juce::Path path;
    path.startNewSubPath (area.getX(), shape.bottom);
    path.lineTo (shape.breakX[0], shape.top);
    path.lineTo (shape.breakX[1], shape.top);
    path.lineTo (shape.breakX[2], shape.sustainY);
    path.lineTo (shape.breakX[3], shape.sustainY);
    path.lineTo (area.getRight(), shape.bottom);

    // Copies the outline and closes it along the floor, so the fill is the area under the curve,
    // fading out toward the bottom.
    auto fill = path;
    fill.lineTo (area.getRight(), shape.bottom);
    fill.lineTo (area.getX(), shape.bottom);
    fill.closeSubPath();
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.18f), area.getX(), shape.top, colour.withAlpha (0.0f),
                                             area.getX(), shape.bottom, false));
    g.fillPath (fill);

    // A wide faint stroke under a narrow bright one draws the line with a glow.
    g.setColour (colour.withAlpha (0.2f));
    g.strokePath (path, juce::PathStrokeType (3.0f));
    g.setColour (colour.withAlpha (0.85f));
    g.strokePath (path, juce::PathStrokeType (1.5f));

    g.setColour (colour.withAlpha (0.3f));
    // Faint marks at each break point; a zero-length stage puts two marks on the same x.
    for (const auto x : shape.breakX)
        g.drawVerticalLine (static_cast<int> (x), shape.top + 2.0f, shape.bottom - 2.0f);
}

void EnvelopeSection::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const juce::Colour green (GREEN);
    g.setColour (green.withAlpha (0.04f));
    // Faint line across the panel at y 66.
    g.drawHorizontalLine (66, 13.0f, static_cast<float> (w - 13));

    const auto& values = envValues[static_cast<size_t> (currentEnv)];
    // No graph is drawn when the attack parameter was not found.
    if (values.attack != nullptr)
    {
        auto colour = green;
        if (currentEnv == 0 && values.depth != nullptr)
        {
            // A non-finite depth reads as 0, so it shows "+".
            const bool negative = readFinite (values.depth, 0.0f) < 0.0f;
            if (negative)
                colour = juce::Colour (NEGATIVE_DEPTH);
            g.setColour (colour.withAlpha (0.9f));
            g.setFont (monospaced (9.0f, juce::Font::bold));
            g.drawText (negative ? "-" : "+", juce::Rectangle<int> (w - 25, 20, 12, 12), juce::Justification::centred, true);
        }

        const auto display = EditorLayout::envelopeDisplay (w);
        // Width is kept at zero or more when the panel is under 30 pixels wide; a 410-pixel panel
        // gives a 380-pixel graph.
        drawADSR (g, display.withWidth (std::max (display.getWidth(), 0)).toFloat(), readFinite (values.attack, 0.0f),
                  readFinite (values.hold, 0.0f), readFinite (values.decay, 0.0f), readFinite (values.sustain, 0.0f),
                  readFinite (values.release, 0.0f), colour);
    }

    g.setColour (green.withAlpha (0.55f));
    g.setFont (monospaced (7.0f, juce::Font::bold));
    g.drawText ("AMP ENV", juce::Rectangle<int> (11, 138, 120, 9), juce::Justification::centredLeft, true);
    g.drawText ("FILTER ENV", juce::Rectangle<int> (11, 208, 120, 9), juce::Justification::centredLeft, true);
}

void EnvelopeSection::resized()
{
    const int w = getWidth();
    // half is each tab's width, c each knob column's width, o the inset that centres a 42-pixel
    // knob in its column; w = 410 gives 196, 79 and 18.
    const int half = (w - 18) / 2, c = (w - 12) / 5, o = (c - 42) / 2;

    titleLabel.setBounds (6, 1, w - 12, 11);
    tabButtons[0].setBounds (6, 118, half, 14);
    tabButtons[1].setBounds (half + 12, 118, half, 14);

    for (int k = 0; k < 5; ++k)
    {
        const auto i = static_cast<size_t> (k);
        // The env2 (amp) row sits under the AMP ENV caption at y 138, the env1 (filter) row under
        // FILTER ENV at y 208.
        env2Knobs[i].setBounds (o + 6 + k * c, 150, 42, 42);
        env2Labels[i].setBounds (6 + k * c, 194, c, 10);
        env1Knobs[i].setBounds (o + 6 + k * c, 220, 42, 42);
        env1Labels[i].setBounds (6 + k * c, 264, c, 10);
    }

    env1CurveLabel.setText ("F.CRV", juce::dontSendNotification);
    env2CurveLabel.setText ("A.CRV", juce::dontSendNotification);
    env1CurveLabel.setBounds (6, 280, 38, 10);
    env1CurveBox.setBounds (56, 278, 110, 16);
    // The amp curve menu starts at the panel's middle, mirroring the filter one on the left.
    env2CurveLabel.setBounds (w / 2 + 6, 280, 38, 10);
    env2CurveBox.setBounds (w / 2 + 56, 278, 110, 16);
}
