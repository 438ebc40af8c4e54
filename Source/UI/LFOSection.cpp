/*
 * Builds and drives the panel for the two LFOs. Each LFO gets knobs, menus and a SYNC toggle, all
 * bound to "lfo1_…" or "lfo2_…" parameters through APVTS attachments. The constructor styles the
 * controls, fills the menus, attaches them, reads the raw shape and rate values for the preview,
 * and only then starts a 30 Hz timer. Each tick advances the animation clock, swaps RATE and DIV
 * by the sync toggle's state, and repaints only the preview strip. paint() draws the shown LFO's
 * curve and playhead through the static helpers previewCurve and playheadX, which can be tested
 * apart from any component.
 */
#include "LFOSection.h"

#include "Engine/LFO.h"
#include "PluginProcessor.h"
#include "UI/EditorLayout.h"
#include "UI/PanelStyle.h"

#include <cmath>

namespace
{
constexpr juce::uint32 PURPLE = 0xFFA07030;

// Preview speed per Hz of rate: with the clock's 1.2 per second the curve scrolls about one cycle per cycle.
constexpr float speedPerHz = 0.83f;
// Clock advance per timer tick; at 30 ticks per second this gives the 1.2 per second that
// speedPerHz assumes.
constexpr float animStep = 0.04f;

// Parameter suffixes and captions, in the order of the section's Knob and Menu enumerations.
constexpr std::array<const char*, 5> knobIds { "_rate", "_depth", "_phase", "_fade", "_sync_div" };
constexpr std::array<const char*, 5> knobTexts { "RATE", "DEPTH", "PHASE", "FADE", "DIV" };
// A slot is a quarter-width column in layOutLFO, so DIV is placed exactly over RATE, and
// timerCallback keeps only one of the two visible.
constexpr std::array<int, 5> knobSlots { 0, 1, 2, 3, 0 }; // DIV shares RATE's place
constexpr std::array<const char*, 3> menuIds { "_shape", "_trigger", "_target" };
constexpr std::array<const char*, 3> menuTexts { "SHAPE", "TRIG", "TARGET" };

using PanelStyle::monospaced;
using PanelStyle::readFinite;

// Zero-based LFO index to parameter prefix: 0 gives "lfo1", 1 gives "lfo2".
juce::String lfoPrefix (int lfo) { return "lfo" + juce::String (lfo + 1); }
} // namespace

LFOSection::LFOSection (OstrelWaveAudioProcessor& processorToUse) : processor (processorToUse)
{
    initTab (lfo1Tab, 0);
    initTab (lfo2Tab, 1);
    for (size_t lfo = 0; lfo < 2; ++lfo)
    {
        for (size_t k = 0; k < numKnobs; ++k)
        {
            knobCaptions[lfo][k].setText (knobTexts[k], juce::dontSendNotification);
            iniKnob (knobs[lfo][k], knobCaptions[lfo][k]);
        }
        for (size_t m = 0; m < numMenus; ++m)
        {
            iniCombo (menus[lfo][m]);
            auto& caption = menuCaptions[lfo][m];
            caption.setText (menuTexts[m], juce::dontSendNotification);
            PanelStyle::styleCaption (caption);
            addAndMakeVisible (caption);
            // The menu is filled here, before attachLFO binds it, so the attachment's first
            // selection lands on an item that exists.
            PanelStyle::addChoices (menus[lfo][m], processor.apvts, lfoPrefix (static_cast<int> (lfo)) + menuIds[m]);
        }
        initSync (syncToggles[lfo]);
    }

    attachLFO (0);
    attachLFO (1);
    initTitle();

    auto& state = processor.apvts;
    // These pointers are read on every preview paint and are chosen by currentLFO in
    // drawLFOPreview.
    lfo1ShapeValue = state.getRawParameterValue ("lfo1_shape");
    lfo2ShapeValue = state.getRawParameterValue ("lfo2_shape");
    lfo1RateValue = state.getRawParameterValue ("lfo1_rate");
    lfo2RateValue = state.getRawParameterValue ("lfo2_rate");

    // Knob component IDs are set to their parameter IDs, which makes them learnable in
    // MidiLearnOverlay; menus and sync toggles get no ID and are never framed.
    for (size_t lfo = 0; lfo < 2; ++lfo)
        for (size_t k = 0; k < numKnobs; ++k)
            knobs[lfo][k].setComponentID (lfoPrefix (static_cast<int> (lfo)) + knobIds[k]);

    showLFO (0);
    startTimerHz (30);
}

LFOSection::~LFOSection()
{
    // Stops the ticks before the members they touch are destroyed.
    stopTimer();
}

void LFOSection::iniKnob (juce::Slider& knob, juce::Label& caption)
{
    PanelStyle::styleKnob (knob, caption, juce::Colour (PURPLE));
    addAndMakeVisible (knob);
    addAndMakeVisible (caption);
}

void LFOSection::iniCombo (juce::ComboBox& menu)
{
    PanelStyle::styleCombo (menu, juce::Colour (PURPLE));
    addAndMakeVisible (menu);
}

void LFOSection::initTab (juce::TextButton& tab, int index)
{
    // The tab does not flip its own state on click; showLFO sets both tabs so exactly one is lit.
    tab.setClickingTogglesState (false);
    PanelStyle::styleSelector (tab, juce::Colour (PURPLE), 0.25f);
    tab.onClick = [this, index] { showLFO (index); };
    addAndMakeVisible (tab);
}

void LFOSection::initSync (juce::TextButton& toggle)
{
    toggle.setName ("SYNC");
    toggle.setButtonText ("SYNC");
    // The toggle flips itself, so the ButtonAttachment sees the click as a "_tempo_sync" change.
    toggle.setClickingTogglesState (true);
    PanelStyle::styleSelector (toggle, juce::Colour (PURPLE), 0.3f);
    addAndMakeVisible (toggle);
}

void LFOSection::initTitle()
{
    PanelStyle::styleTitle (titleLabel, "LFO", juce::Colour (PURPLE));
    addAndMakeVisible (titleLabel);
}

void LFOSection::attachLFO (int lfo)
{
    auto& state = processor.apvts;
    const auto prefix = lfoPrefix (lfo);
    const auto i = static_cast<size_t> (lfo);
    for (size_t k = 0; k < numKnobs; ++k)
        knobAttachments[i][k] = std::make_unique<SliderAttachment> (state, prefix + knobIds[k], knobs[i][k]);
    for (size_t m = 0; m < numMenus; ++m)
        menuAttachments[i][m] = std::make_unique<ComboBoxAttachment> (state, prefix + menuIds[m], menus[i][m]);
    // Binds the SYNC toggle; its state then drives the RATE/DIV swap in timerCallback.
    syncAttachments[i] = std::make_unique<ButtonAttachment> (state, prefix + "_tempo_sync", syncToggles[i]);
}

void LFOSection::showLFO (int index)
{
    // Any index above 0 selects LFO 2 and anything else LFO 1, e.g. 5 gives 1 and -1 gives 0, so
    // currentLFO stays 0 or 1.
    currentLFO = index > 0 ? 1 : 0;
    lfo1Tab.setToggleState (index < 1, juce::dontSendNotification);
    lfo2Tab.setToggleState (currentLFO == 1, juce::dontSendNotification);
    // A full repaint, since the tab change also changes which curve the preview shows.
    repaint();
}

void LFOSection::timerCallback()
{
    animTime += animStep;
    for (size_t lfo = 0; lfo < 2; ++lfo)
    {
        // The toggle is read on every tick, so a sync change from automation or a preset shows
        // within one tick.
        const bool synced = syncToggles[lfo].getToggleState();
        knobs[lfo][divKnob].setVisible (synced);
        knobCaptions[lfo][divKnob].setVisible (synced);
        knobs[lfo][rateKnob].setVisible (! synced);
        knobCaptions[lfo][rateKnob].setVisible (! synced);
    }
    // Only the preview moves; the rest of the panel is drawn by its controls.
    repaint (EditorLayout::lfoPreview (getWidth()));
}

float LFOSection::lfoSample (int shape, float phase) noexcept
{
    // Keeps only the fractional part, so -0.25 becomes 0.75; a NaN or infinite phase draws as
    // phase 0.
    const float p = std::isfinite (phase) ? phase - std::floor (phase) : 0.0f;
    switch (static_cast<LFOShape> (shape))
    {
        // One full sine period per unit of phase.
        case LFOShape::Sine: return std::sin (6.2831855f * p);
        case LFOShape::Tri:
        case LFOShape::Ramp: return 2.0f * p - 1.0f;
        case LFOShape::Saw: return 1.0f - 2.0f * p;
        // High for the first half of the cycle and low for the second.
        case LFOShape::Square: return p < 0.5f ? 1.0f : -1.0f;
        case LFOShape::SampleHold:
        case LFOShape::SmoothRand: break;
    }
    // Reached by the two random shapes and by any index outside the enumeration, which draw as a
    // flat line.
    return 0.0f;
}

LFOSection::PreviewPoints LFOSection::previewCurve (int shape, float speed, float time, juce::Rectangle<float> area) noexcept
{
    // A non-finite product, for example from a huge clock, falls back to no scrolling.
    const float travel = std::isfinite (speed * time) ? speed * time : 0.0f;
    const float centre = area.getY() + 0.5f * area.getHeight();
    // At 0.38 of the height either side of the centre, peaks stay 12% inside the strip; with a
    // height of 50 a value of 1 lands 6 below the top.
    const float amplitude = 0.38f * area.getHeight();

    PreviewPoints points;
    for (int i = 0; i < numPreviewPoints; ++i)
    {
        // u runs from 0 at the first point to 1 at the last, so the curve spans the whole width.
        const float u = static_cast<float> (i) / static_cast<float> (numPreviewPoints - 1);
        // Phase 2u − travel puts two cycles across the strip and shifts them right as travel
        // grows.
        const float value = juce::jlimit (-1.0f, 1.0f, lfoSample (shape, 2.0f * u - travel));
        points[static_cast<size_t> (i)] = { area.getX() + u * area.getWidth(), centre - value * amplitude };
    }
    return points;
}

float LFOSection::playheadX (float speed, float time, juce::Rectangle<float> area) noexcept
{
    const float travel = speed * time;
    // Travel modulo 2 matches the two cycles drawn; fmod keeps the sign of negative travel, which
    // the next step moves back into 0..2.
    float cycles = std::isfinite (travel) ? std::fmod (travel, 2.0f) : 0.0f;
    if (cycles < 0.0f)
        cycles += 2.0f;
    // Travel 3.5 gives cycles 1.5 and x at 75% of the width. There the curve's phase is 2u −
    // travel = −2, always a whole number, so the playhead sits on a cycle start.
    return area.getX() + area.getWidth() * juce::jlimit (0.0f, 1.0f, cycles * 0.5f);
}

void LFOSection::drawLFOPreview (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto* shapeValue = currentLFO == 0 ? lfo1ShapeValue : lfo2ShapeValue;
    const auto* rateValue = currentLFO == 0 ? lfo1RateValue : lfo2RateValue;
    const int shape = PanelStyle::readIndex (shapeValue, 0);
    // Rate in Hz times speedPerHz, with 1 Hz passed as the fallback.
    const float speed = readFinite (rateValue, 1.0f) * speedPerHz;

    const auto bounds = area.toFloat();
    const auto points = previewCurve (shape, speed, animTime, bounds);
    juce::Path path;
    path.startNewSubPath (points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo (points[i]);

    // Mitred corners of the wide strokes reach past the points at the jumps: keep them inside the strip.
    juce::Graphics::ScopedSaveState clipped (g);
    // The saved state restores the clip when the preview is done, so paint's later text is not
    // clipped.
    g.reduceClipRegion (area);

    const juce::Colour purple (PURPLE);
    // Three strokes, from wide and faint to narrow and strong, give the line a glow.
    g.setColour (purple.withAlpha (0.12f));
    g.strokePath (path, juce::PathStrokeType (4.0f));
    g.setColour (purple.withAlpha (0.25f));
    g.strokePath (path, juce::PathStrokeType (2.5f));
    g.setColour (purple.withAlpha (0.85f));
    g.strokePath (path, juce::PathStrokeType (1.5f));

    g.setColour (purple.withAlpha (0.6f));
    const float x = playheadX (speed, animTime, bounds);
    g.drawLine (x, bounds.getY() + 2.0f, x, bounds.getBottom() - 2.0f, 1.0f);
}

void LFOSection::paint (juce::Graphics& g)
{
    const auto preview = EditorLayout::lfoPreview (getWidth());
    // The width is clamped to 0 so a panel narrower than the layout's preview never passes a
    // negative rectangle.
    drawLFOPreview (g, preview.withWidth (std::max (preview.getWidth(), 0)));

    g.setColour (juce::Colour (PURPLE).withAlpha (0.55f));
    g.setFont (monospaced (7.0f, juce::Font::bold));
    g.drawText ("LFO 1", juce::Rectangle<int> (6, 70, 50, 9), juce::Justification::centredLeft, true);
    g.drawText ("LFO 2", juce::Rectangle<int> (6, 168, 50, 9), juce::Justification::centredLeft, true);
}

void LFOSection::layOutLFO (int lfo, int menuCaptionY, int menuY, int knobY, int knobCaptionY)
{
    const int w = getWidth();
    // Three menus with 6-pixel gaps leave 34 pixels for SYNC. At w = 226: col = 58, menus at x 6,
    // 70 and 134 ending at 192, SYNC at 192..220. q = 53 is the knob column and o = 5 centres a
    // 42-pixel knob in it.
    const int col = (w - 52) / 3, q = (w - 12) / 4, o = (q - 42) / 2;
    const auto i = static_cast<size_t> (lfo);

    for (int m = 0; m < numMenus; ++m)
    {
        const int x = 6 + m * (col + 6);
        menuCaptions[i][static_cast<size_t> (m)].setBounds (x, menuCaptionY, col, 10);
        menus[i][static_cast<size_t> (m)].setBounds (x, menuY, col, 16);
    }
    syncToggles[i].setBounds (w - 34, menuY, 28, 16);

    for (size_t k = 0; k < numKnobs; ++k)
    {
        const int slot = knobSlots[k];
        knobs[i][k].setBounds (slot * q + o + 6, knobY, 42, 42);
        knobCaptions[i][k].setBounds (slot * q + 6, knobCaptionY, q, 10);
    }
}

void LFOSection::resized()
{
    const int w = getWidth();
    titleLabel.setBounds (6, 1, w - 12, 11);
    lfo1Tab.setBounds (EditorLayout::lfoTab (0, w));
    lfo2Tab.setBounds (EditorLayout::lfoTab (1, w));
    layOutLFO (0, 87, 97, 117, 161);
    // LFO 2 uses the same layout moved down by 98 pixels.
    layOutLFO (1, 185, 195, 215, 259);
}
