/*
 * Runs the filter panel: six attached knobs, a type menu, three route buttons and a drawn response
 * curve. Raw parameter pointers fetched in the constructor are polled by a 30 Hz timer. The timer
 * recolours the route buttons when the route moves, and repaints when type, cutoff or resonance
 * change. paint builds the curve from the static responseCurve, which samples curveLevel at evenly
 * spaced points and clamps them into the display. All y values use screen coordinates, so a
 * smaller value is drawn higher.
 */
#include "FilterSection.h"

#include "Engine/Filter.h"
#include "PluginProcessor.h"
#include "UI/EditorLayout.h"
#include "UI/PanelStyle.h"

#include <cmath>

namespace
{
constexpr juce::uint32 AMBER = 0xFFCC3800;
constexpr juce::uint32 DARK = 0xFF111318;
constexpr juce::uint32 INACTIVE_BUTTON = 0xFF1A1D26;

constexpr float minCutoff = 20.0f;
constexpr float maxCutoff = 20000.0f;
// The notch's reach on each side of the cutoff, as a fraction of the display width.
constexpr float notchHalfWidth = 0.05f;

using PanelStyle::readFinite;

// The curve's height before clamping, for one point at t with d = t - n.
float curveLevel (FilterType type, float t, float d, float resonance, float top, float h) noexcept
{
    // A quarter of the height below the top. This is the flat pass-band line that each filter kind
    // bends away from.
    const float pass = (top + h) - 0.75f * h;
    const float bumpHalfWidth = (1.0f - 0.5f * resonance) * 0.04f;
    // A triangular lift centred on the cutoff. Its half width is between 0.04 (resonance 0) and
    // 0.02 (resonance 1), and its peak rises up to 0.8 h. At full resonance the peak goes above
    // the top edge, where responseCurve clamps it.
    const float bump = -0.8f * h * resonance * std::max (0.0f, 1.0f - std::abs (d) / bumpHalfWidth);

    switch (type)
    {
        case FilterType::LP24:
        case FilterType::LP12:
        {
            const float slope = type == FilterType::LP24 ? 8.0f : 4.0f;
            // Right of the cutoff the line drops by h * d * slope. For example, at d = 0.1 the 24
            // dB kind falls 0.8 h and the 12 dB kind falls 0.4 h.
            return (d < 0.0f ? pass : pass + h * d * slope) + bump;
        }
        case FilterType::HP12:
        case FilterType::HP24:
        {
            const float slope = type == FilterType::HP24 ? 8.0f : 4.0f;
            return (d > 0.0f ? pass : pass - h * d * slope) + bump;
        }
        case FilterType::BP:
            // A V whose point is at the cutoff, raised by half the height at full resonance.
            // Resonance also steepens the sides, from a slope of 4 h to 10 h.
            return pass + std::abs (d) * h * (4.0f + 6.0f * resonance) - 0.5f * h * resonance;
        case FilterType::Notch:
            // A dip reaching the bottom edge at the cutoff and meeting the pass level at the window's edges.
            return std::abs (d) >= notchHalfWidth ? pass : (top + h) - 15.0f * h * std::abs (d);
        case FilterType::Comb:
        case FilterType::Formant:
            // A ripple across the whole width that depends on t rather than d, so the cutoff does
            // not move it. Its amplitude is 0.1 h times resonance.
            return pass + std::sin (30.0f * t) * h * 0.1f * resonance;
    }
    // Reached only by a FilterType value that the switch does not name.
    return pass;
}

FilterType filterTypeFor (int type) noexcept
{
    // Values outside the list draw as the first kind, as the engine plays them.
    return type >= 0 && type <= static_cast<int> (FilterType::Formant) ? static_cast<FilterType> (type) : FilterType::LP12;
}
} // namespace

FilterSection::FilterSection (OstrelWaveAudioProcessor& processorToUse) : processor (processorToUse)
{
    initKnob (cutoffKnob, cutoffLabel);
    initKnob (resKnob, resLabel);
    initKnob (driveKnob, driveLabel);
    initKnob (keyTrackKnob, keyTrackLabel);
    initKnob (velTrackKnob, velTrackLabel);
    initKnob (envDepthKnob, envDepthLabel);
    // Set here, apart from the other component IDs below. The panel owns this knob while its
    // parameter is "env1_depth", an envelope parameter.
    envDepthKnob.setComponentID ("env1_depth");

    // Fills the menu's choices before typeAttachment is made, so the attachment can select the
    // item for the current type.
    initTypeBox();

    auto& state = processor.apvts;
    cutoffAttachment = std::make_unique<SliderAttachment> (state, "filter_cutoff", cutoffKnob);
    resAttachment = std::make_unique<SliderAttachment> (state, "filter_res", resKnob);
    driveAttachment = std::make_unique<SliderAttachment> (state, "filter_drive", driveKnob);
    keyTrackAttachment = std::make_unique<SliderAttachment> (state, "filter_keytrack", keyTrackKnob);
    velTrackAttachment = std::make_unique<SliderAttachment> (state, "filter_veltrack", velTrackKnob);
    typeAttachment = std::make_unique<ComboBoxAttachment> (state, "filter_type", typeBox);
    envDepthAttachment = std::make_unique<SliderAttachment> (state, "env1_depth", envDepthKnob);

    routeValue = state.getRawParameterValue ("filter_route");
    initRouteButtons();
    // routeValue must be fetched first, because this reads it. shownRoute starts at -1, so this
    // first call always colours the buttons.
    updateRouteButtons();

    PanelStyle::styleTitle (titleLabel, "FILTER", juce::Colour (AMBER));
    addAndMakeVisible (titleLabel);

    typeValue = state.getRawParameterValue ("filter_type");
    cutoffValue = state.getRawParameterValue ("filter_cutoff");
    resValue = state.getRawParameterValue ("filter_res");

    cutoffKnob.setComponentID ("filter_cutoff");
    resKnob.setComponentID ("filter_res");
    driveKnob.setComponentID ("filter_drive");
    keyTrackKnob.setComponentID ("filter_keytrack");
    velTrackKnob.setComponentID ("filter_veltrack");

    // Last step, so the first tick finds every pointer and button ready.
    startTimerHz (30);
}

FilterSection::~FilterSection()
{
    // Stops the callbacks before the members they read are destroyed.
    stopTimer();
}

void FilterSection::initKnob (juce::Slider& knob, juce::Label& caption)
{
    PanelStyle::styleKnob (knob, caption, juce::Colour (AMBER));
    addAndMakeVisible (knob);
    addAndMakeVisible (caption);
}

void FilterSection::initTypeBox()
{
    PanelStyle::styleCombo (typeBox, juce::Colour (AMBER));
    PanelStyle::addChoices (typeBox, processor.apvts, "filter_type");
    addAndMakeVisible (typeBox);

    PanelStyle::styleCaption (typeLabel);
    addAndMakeVisible (typeLabel);
}

void FilterSection::initRouteButtons()
{
    static constexpr const char* texts[] { "1+2", "1", "2" };
    for (int i = 0; i < static_cast<int> (routeButtons.size()); ++i)
    {
        auto& button = routeButtons[static_cast<size_t> (i)];
        button.setButtonText (texts[i]);
        // Clicks do not latch. Which button looks selected comes only from the colours
        // updateRouteButtons sets from the parameter. The button index doubles as the route value.
        button.setClickingTogglesState (false);
        button.onClick = [this, i] { setRoute (i); };
        button.getProperties().set ("noHover", true);
        addAndMakeVisible (button);
    }
}

int FilterSection::routeIndex (const std::atomic<float>* raw) noexcept
{
    const auto value = readFinite (raw, 0.0f);
    // The cast truncates. For example, 1.7 shows route 1, while 3.0 and -0.5 both show 0.
    return value >= 0.0f && value < 3.0f ? static_cast<int> (value) : 0;
}

void FilterSection::updateRouteButtons()
{
    // Recolouring costs a colour lookup per colour and a repaint per button: only a moved route pays it.
    const int selected = routeIndex (routeValue);
    if (selected == shownRoute)
        return;
    shownRoute = selected;
    const juce::Colour amber (AMBER);
    for (int k = 0; k < static_cast<int> (routeButtons.size()); ++k)
    {
        auto& button = routeButtons[static_cast<size_t> (k)];
        const bool isSelected = k == selected;
        button.setColour (juce::TextButton::buttonColourId, isSelected ? amber.withAlpha (0.85f) : juce::Colour (INACTIVE_BUTTON));
        button.setColour (juce::TextButton::textColourOnId, isSelected ? juce::Colour (DARK) : amber);
        button.setColour (juce::TextButton::textColourOffId, isSelected ? juce::Colour (DARK) : amber.withAlpha (0.5f));
        button.repaint();
    }
}

void FilterSection::setRoute (int index)
{
    // Writes only when the parameter is an integer parameter. The buttons are refreshed either
    // way, so a click shows at once without waiting for the timer.
    if (auto* route = dynamic_cast<juce::AudioParameterInt*> (processor.apvts.getParameter ("filter_route")))
        route->setValueNotifyingHost (route->convertTo0to1 (static_cast<float> (index)));
    updateRouteButtons();
}

void FilterSection::timerCallback()
{
    // Polled every tick so that automation or a preset changing the route is reflected within a
    // frame.
    updateRouteButtons();
    using Watch = decltype (drawnFrom);
    if (drawnFrom.changed ({ Watch::read (typeValue), Watch::read (cutoffValue), Watch::read (resValue) }))
        repaint();
}

float FilterSection::cutoffPosition (float cutoffHz) noexcept
{
    // NaN counts as the lowest cutoff; infinities fall on their edge.
    const float clamped = std::isnan (cutoffHz) ? minCutoff : juce::jlimit (minCutoff, maxCutoff, cutoffHz);
    // log10(20) is 1.30103, and 20 Hz to 20 kHz spans three decades, hence the division by 3. For
    // example, 1 kHz maps to (3 - 1.30103) / 3, about 0.566. The outer limit catches rounding at
    // the ends.
    return juce::jlimit (0.0f, 1.0f, (std::log10 (clamped) - 1.30103f) / 3.0f);
}

int FilterSection::cutoffMarkerX (float cutoffHz, juce::Rectangle<float> area) noexcept
{
    // The cast truncates toward zero, so the marker lands on the column containing the exact
    // position.
    return static_cast<int> (area.getX() + cutoffPosition (cutoffHz) * area.getWidth());
}

FilterSection::CurvePoints FilterSection::responseCurve (int type, float cutoffHz, float resonance,
                                                         juce::Rectangle<float> area) noexcept
{
    const float n = cutoffPosition (cutoffHz);
    // Resonance is limited to 0..1, and NaN or an infinity counts as 0.
    const float res = std::isfinite (resonance) ? juce::jlimit (0.0f, 1.0f, resonance) : 0.0f;
    const auto kind = filterTypeFor (type);
    const float top = area.getY(), bottom = area.getBottom(), h = area.getHeight();
    const float pass = bottom - 0.75f * h;

    CurvePoints points;
    for (int i = 0; i < numCurvePoints; ++i)
    {
        // The points are spread evenly from the left edge (t = 0) to the right edge (t = 1), with
        // a step of 1/64.
        const float t = static_cast<float> (i) / static_cast<float> (numCurvePoints - 1);
        const float level = curveLevel (kind, t, t - n, res, top, h);
        // A non-finite level falls back to the pass line, and every other level is clamped to the
        // area. This keeps the header's promise that each point is finite and inside.
        const float v = std::isfinite (level) ? juce::jlimit (top, bottom, level) : pass;
        points[static_cast<size_t> (i)] = { area.getX() + t * area.getWidth(), v };
    }
    return points;
}

void FilterSection::drawFrequencyResponse (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Any parameter missing from the tree leaves the display blank instead of drawing from
    // defaults.
    if (typeValue == nullptr || cutoffValue == nullptr || resValue == nullptr)
        return;

    const int type = PanelStyle::readIndex (typeValue, 0);
    const float cutoff = readFinite (cutoffValue, minCutoff);
    const float res = readFinite (resValue, 0.0f);

    juce::Path curve;
    const auto points = responseCurve (type, cutoff, res, area);
    curve.startNewSubPath (points.front());
    for (size_t i = 1; i < points.size(); ++i)
        curve.lineTo (points[i]);

    const juce::Colour amber (AMBER);
    {
        // Mitred corners of the stroke reach past the points at sharp peaks: keep them inside the display.
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (area.getSmallestIntegerContainer());
        // The copy is closed along the bottom edge, from the right corner back to the left, so the
        // fill covers everything under the curve.
        auto fill = curve;
        fill.lineTo (area.getRight(), area.getBottom());
        fill.lineTo (area.getX(), area.getBottom());
        fill.closeSubPath();
        g.setColour (amber.withAlpha (0.15f));
        g.fillPath (fill);

        g.setColour (amber.withAlpha (0.85f));
        g.strokePath (curve, juce::PathStrokeType (1.5f));
    }

    g.setColour (amber.withAlpha (0.4f));
    // Drawn after the clip is restored, so the marker is not limited to the clip region.
    g.drawVerticalLine (cutoffMarkerX (cutoff, area), area.getY(), area.getBottom());
}

void FilterSection::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    g.setColour (juce::Colour (AMBER).withAlpha (0.04f));
    g.drawHorizontalLine (61, 10.0f, width - 10.0f);

    const auto display = EditorLayout::filterDisplay (getWidth());
    // A negative width is raised to 0, so a narrow panel passes an empty area rather than an
    // inverted one.
    drawFrequencyResponse (g, display.withWidth (std::max (display.getWidth(), 0)).toFloat());
}

void FilterSection::resized()
{
    const int w = getWidth(), h = getHeight();
    // c is a third of the inner width, and o centres a 260 px block vertically. For example, w =
    // 300 and h = 300 give c = 94 and o = 20.
    const int c = (w - 16) / 3, o = (h - 260) / 2;

    titleLabel.setBounds (8, 1, w - 16, 11);
    for (int i = 0; i < static_cast<int> (routeButtons.size()); ++i)
        routeButtons[static_cast<size_t> (i)].setBounds (w - 90 + 28 * i, 102, 26, 17);
    typeLabel.setBounds (8, 104, 30, 10);
    // Ends at w - 96, which leaves 6 px before the first route button.
    typeBox.setBounds (40, 102, w - 136, 17);

    // Three columns of c pixels: a knob of `size` centred in column `col`, its caption below it.
    const auto place = [c] (juce::Slider& knob, juce::Label& caption, int col, int size, int knobY, int captionY) {
        knob.setBounds (col * c + (c - size) / 2 + 8, knobY, size, size);
        caption.setBounds (col * c + 8, captionY, c, 10);
    };
    // The cutoff knob is the largest and sits in the first column. For c = 94, its x is (94 - 56)
    // / 2 + 8 = 27.
    place (cutoffKnob, cutoffLabel, 0, 56, o + 114, o + 173);
    place (resKnob, resLabel, 1, 46, o + 119, o + 168);
    place (envDepthKnob, envDepthLabel, 2, 46, o + 119, o + 168);
    place (driveKnob, driveLabel, 0, 36, o + 190, o + 229);
    place (keyTrackKnob, keyTrackLabel, 1, 36, o + 190, o + 229);
    place (velTrackKnob, velTrackLabel, 2, 36, o + 190, o + 229);
}
