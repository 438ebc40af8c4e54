/*
 * Draws both oscillators' tables as a perspective waterfall of twelve frames each, using waves
 * approximated here. A 30 Hz timer advances each scan position and repaints only when one of six
 * watched values moves. paint rebuilds a frame cache when a table index changes, then draws each
 * waterfall through a per-frame coverage mask kept in a WaterfallLayer. paint also stores the
 * badge rectangles that mouseUp tests. A badge click opens an asynchronous table menu, and the
 * chosen item is written back to that oscillator's table parameter.
 */
#include "WavetableDisplay.h"
#include "PanelStyle.h"

#include "PluginProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace
{
// C1 colours oscillator 1 and C2 oscillator 2; GRID, DIM and BRIGHT serve the floor grid, the
// label and the text.
const juce::Colour C1 { 0xFFF5A623 };
const juce::Colour C2 { 0xFFFF7820 };
const juce::Colour GRID { 0xFF3A3F55 };
const juce::Colour DIM { 0xFF7A8099 };
const juce::Colour BRIGHT { 0xFFE8EDF8 };

// Indexed by table number; the menu's item IDs are these indices plus one.
const std::array<const char*, 9> TABLE_NAMES { "SINE", "SAW", "SQUARE", "SPECTRAL", "FORMANT A",
                                               "FORMANT E", "BASS 01", "BASS 02", "NOISE" };

constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;
// The wt_mode value that makes position a scan speed; any other truncated value treats position as
// a fixed place in the table.
constexpr int SCAN_MODE = 2;
// Index of the back frame (11), also the divisor that maps a 0..1 position or morph onto frames.
constexpr int LAST_FRAME = WavetableDisplay::numFrames - 1;
constexpr float DEPTH_STEP_X = 14.0f; // each frame further back sits this far right...
constexpr float DEPTH_STEP_Y = 5.0f;  // ...and this far up
// Equals 11 frames times 14 px. Each frame is this much narrower than the area, so the back frame,
// shifted 154 px, still ends at the area's right edge.
constexpr float PERSPECTIVE_WIDTH = 154.0f;

using PanelStyle::monospaced;
using PanelStyle::readFinite;

// The value is clamped to ±1e6 before the cast, since converting a float beyond int's range is
// undefined; 0 is readFinite's fallback.
int truncatedOrZero (const std::atomic<float>* raw)
{
    return static_cast<int> (juce::jlimit (-1.0e6f, 1.0e6f, readFinite (raw, 0.0f)));
}

// Two Gaussian bumps around the formants, 250 and 350 Hz wide, the second weighted 0.6. For
// example, a harmonic exactly at f1 and 700 Hz from f2 (a = 0, b = 2) weighs 1 + 0.6·e^-4 ≈ 1.011.
float formantWeight (float harmonicHz, float f1, float f2)
{
    const float a = (harmonicHz - f1) / 250.0f;
    const float b = (harmonicHz - f2) / 350.0f;
    return std::exp (-a * a) + 0.6f * std::exp (-b * b);
}

// One sample at phase p in [0, 1) with morph m. row picks the shape, and at m = 0 rows 0, 1 and 2
// give a sine, a saw and a square.
float waveValue (int row, float p, float m)
{
    const float x = TWO_PI * p;
    switch (row)
    {
        case 0:
            return std::sin (x) + 0.5f * m * std::sin (2.0f * x) + 0.25f * m * std::sin (3.0f * x) + 0.1f * m * std::sin (4.0f * x);
        case 1:
            return (2.0f * p - 1.0f) + 0.35f * m * std::sin (2.0f * x) - 0.15f * m * std::sin (x / 2.0f);
        case 2:
        {
            // The duty cycle shrinks from 0.5 at m = 0 to 0.15 at m = 1. Within 0.05 of an edge (p
            // = 0, p = 1 or p = d) the value ramps linearly to zero, so the edges are slanted
            // rather than vertical.
            const float d = 0.5f - 0.35f * m;
            const float s = p < d ? 1.0f : -1.0f;
            const float e = std::min ({ p, 1.0f - p, std::abs (p - d) });
            return e < 0.05f ? s * e / 0.05f : s;
        }
        case 3:
        {
            float sum = 0.0f;
            // Eight harmonics at 1/h, each shifted by h·π·m, so morph reshapes the wave without
            // changing any harmonic's amplitude.
            for (int h = 1; h <= 8; ++h)
            {
                const auto fh = static_cast<float> (h);
                sum += std::sin (fh * x + fh * PI * m) / fh;
            }
            return 0.5f * sum;
        }
        case 4:
        case 5:
        {
            // The formants sweep from 700 and 1100 Hz at m = 0 to 2000 and 2900 Hz at m = 1,
            // weighting 16 harmonics of a 120 Hz fundamental.
            const float f1 = 700.0f + 1300.0f * m;
            const float f2 = 1100.0f + 1800.0f * m;
            float sum = 0.0f;
            for (int h = 1; h <= 16; ++h)
            {
                const auto fh = static_cast<float> (h);
                sum += std::sin (fh * x) * formantWeight (120.0f * fh, f1, f2);
            }
            return 0.12f * sum;
        }
        case 6:
        case 7:
            return (1.0f - 0.4f * m) * std::sin (x) + 0.6f * m * std::sin (2.0f * x) + 0.3f * m * std::sin (x / 2.0f);
        default:
            // Row 8 and any other row: a phase-modulated sine that reduces to sin x at m = 0.
            return std::sin (x + 5.0f * m * std::sin (3.0f * x)) * std::cos (m * std::sin (7.0f * x) + 2.0f * m * x);
    }
}

int activeFrame (float position)
{
    // Rounds to the nearest frame: position 0.5 gives 5.5, which lround takes to 6.
    return static_cast<int> (std::lround (position * static_cast<float> (LAST_FRAME)));
}

// The highest point any frame reaches: frame j's samples rise from its base, 5j above the area's bottom.
float waterfallTop (const WavetableDisplay::Frames& frames, juce::Rectangle<float> area)
{
    // The same scale as drawWaterfallOsc, with 55 being the 11 × 5 px the back frame rises; a 255
    // px area gives 0.36 × 200 = 72 px.
    const float amp = 0.36f * (area.getHeight() - 55.0f);
    // Since y grows downward, the minimum found is the highest point; paintWaterfall crops its
    // mask to it.
    float top = area.getBottom();
    for (size_t j = 0; j < frames.size(); ++j)
        for (float v : frames[j])
            top = std::min (top, area.getBottom() - DEPTH_STEP_Y * static_cast<float> (j) - amp - v * amp);
    return top;
}

void drawWaterfallOsc (juce::Graphics& g, const WavetableDisplay::Frames& frames, juce::Colour colour,
                       juce::Rectangle<float> area, float position, float alpha)
{
    if (frames.empty())
        return;

    const float amp = 0.36f * (area.getHeight() - 55.0f);
    const float width = area.getWidth() - PERSPECTIVE_WIDTH;
    const size_t n = frames[0].size();
    // At least two samples are needed, because the x step divides by n − 1.
    if (n < 2)
        return;
    const int active = activeFrame (position);

    // Frames are drawn back to front, so nearer frames cover farther ones. The index is capped at
    // LAST_FRAME, so extra entries in frames are never drawn.
    for (int j = std::min (LAST_FRAME, static_cast<int> (frames.size()) - 1); j >= 0; --j)
    {
        const auto& frame = frames[static_cast<size_t> (j)];
        // A frame shorter than the first would be read past its end.
        if (frame.size() < n)
            continue;

        const bool isActive = j == active;
        // Brightness falls by e^-0.45 per frame away from the active one: three frames away gives
        // e^-1.35 ≈ 0.26.
        const float fade = std::exp (-0.45f * static_cast<float> (std::abs (j - active)));
        const float x0 = area.getX() + DEPTH_STEP_X * static_cast<float> (j);
        const float base = area.getBottom() - DEPTH_STEP_Y * static_cast<float> (j);
        const float mid = base - amp;

        juce::Path line, fill;
        fill.startNewSubPath (x0, base);
        for (size_t i = 0; i < n; ++i)
        {
            // Samples spread over width from x0. Value 0 sits at mid and value 1 sits amp above
            // it, which is 2·amp above the frame's base.
            const juce::Point<float> point (x0 + width * static_cast<float> (i) / static_cast<float> (n - 1), mid - frame[i] * amp);
            if (i == 0)
                line.startNewSubPath (point);
            else
                line.lineTo (point);
            fill.lineTo (point);
        }
        // Closes the fill down to the base, so the gradient lies between the curve and the frame's
        // floor line.
        fill.lineTo (x0 + width, base);
        fill.closeSubPath();

        // Far frames fade below one step of alpha: skipping them leaves the same pixels and saves most of a fill.
        const auto fillTop = colour.withAlpha ((isActive ? 0.28f : 0.10f) * fade * alpha);
        if (fillTop.getAlpha() > 0)
        {
            g.setGradientFill (juce::ColourGradient (fillTop, x0, mid, colour.withAlpha (0.0f), x0, base, false));
            g.fillPath (fill);
        }

        // The active frame gets a wide faint stroke under a narrow bright one, which reads as a
        // glow.
        if (isActive)
        {
            g.setColour (colour.withAlpha (0.25f * alpha));
            g.strokePath (line, juce::PathStrokeType (3.5f));
            g.setColour (colour.withAlpha (0.95f * alpha));
            g.strokePath (line, juce::PathStrokeType (1.5f));
        }
        else if (const auto stroke = colour.withAlpha (0.5f * fade * alpha); stroke.getAlpha() > 0)
        {
            g.setColour (stroke);
            g.strokePath (line, juce::PathStrokeType (0.8f));
        }
    }
}
} // namespace

// Each getRawParameterValue pointer stays null for a missing parameter. advance returns early on
// null, and RepaintWatch::read gives 0.
WavetableDisplay::WavetableDisplay (OstrelWaveAudioProcessor& owner) : processor (owner)
{
    mixSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    mixSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    mixSlider.setColour (juce::Slider::thumbColourId, BRIGHT);
    mixSlider.setColour (juce::Slider::trackColourId, C1.withAlpha (0.4f));
    addAndMakeVisible (mixSlider);

    modeCombo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF111318));
    modeCombo.setColour (juce::ComboBox::textColourId, BRIGHT);
    modeCombo.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF2B2A2F));
    modeCombo.setColour (juce::ComboBox::arrowColourId, C1);
    PanelStyle::addChoices (modeCombo, processor.apvts, "osc_mix_mode");
    addAndMakeVisible (modeCombo);

    mixLabel.setText ("MIX", juce::dontSendNotification);
    mixLabel.setFont (monospaced (8.0f, juce::Font::plain));
    mixLabel.setColour (juce::Label::textColourId, DIM);
    addAndMakeVisible (mixLabel);

    auto& tree = processor.apvts;
    // Without the parameter, no attachment is made and the slider and combo box stay unbound.
    if (tree.getParameter ("osc_mix") != nullptr)
        mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, "osc_mix", mixSlider);
    if (tree.getParameter ("osc_mix_mode") != nullptr)
        modeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, "osc_mix_mode", modeCombo);

    osc1TableValue = tree.getRawParameterValue ("osc1_table");
    osc1PositionValue = tree.getRawParameterValue ("osc1_position");
    osc1WtModeValue = tree.getRawParameterValue ("osc1_wt_mode");
    osc2TableValue = tree.getRawParameterValue ("osc2_table");
    osc2PositionValue = tree.getRawParameterValue ("osc2_position");
    osc2WtModeValue = tree.getRawParameterValue ("osc2_wt_mode");
    oscMixValue = tree.getRawParameterValue ("osc_mix");

    // The timer starts only after every pointer it reads has been set.
    startTimerHz (30);
}

WavetableDisplay::~WavetableDisplay()
{
    // Stopped first, so no callback runs while members are torn down.
    stopTimer();
    // An open menu notices its vanished target only when the mouse moves; it must not outlive the editor.
    if (tableMenuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

std::vector<float> WavetableDisplay::generateWave (int tableIndex, float morph, int numSamples)
{
    // A negative count gives an empty frame. Phase is i/n, so the last sample falls one step short
    // of 1 and no point is repeated.
    std::vector<float> frame (static_cast<size_t> (std::max (numSamples, 0)));
    const int remainder = tableIndex % 9;
    // C++ % keeps the dividend's sign, so a negative index gives a negative remainder and uses row
    // 8 (for example, −1 gives −1, then 8).
    const int row = remainder < 0 ? 8 : remainder;
    const auto n = static_cast<float> (numSamples);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = juce::jlimit (-1.0f, 1.0f, waveValue (row, static_cast<float> (i) / n, morph));
    return frame;
}

juce::String WavetableDisplay::tableName (int tableIndex)
{
    const int remainder = tableIndex % 9;
    // A negative remainder falls back to index 0.
    return TABLE_NAMES[static_cast<size_t> (remainder < 1 ? 0 : remainder)];
}

void WavetableDisplay::rebuildCache (int tableIndex, Frames& cache)
{
    // Frame j gets morph j/11, so the front frame is morph 0 and the back frame is morph 1.
    cache.resize (static_cast<size_t> (numFrames));
    for (int j = 0; j < numFrames; ++j)
        cache[static_cast<size_t> (j)] = generateWave (tableIndex, static_cast<float> (j) / static_cast<float> (LAST_FRAME), samplesPerFrame);
}

juce::PopupMenu WavetableDisplay::createTableMenu()
{
    juce::PopupMenu menu;
    // IDs start at 1 because the menu reports 0 when dismissed.
    for (int table = 0; table < static_cast<int> (TABLE_NAMES.size()); ++table)
        menu.addItem (table + 1, TABLE_NAMES[static_cast<size_t> (table)]);
    return menu;
}

void WavetableDisplay::showTableMenu (bool forOsc1)
{
    auto menu = createTableMenu();
    // Before 7.0.6 a menu does not take its target's look-and-feel by itself.
    menu.setLookAndFeel (&getLookAndFeel());

    // The rectangle is the one drawBadges stored on the last paint.
    const auto badge = (forOsc1 ? badge1 : badge2).toFloat();
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withTargetScreenArea (localAreaToGlobal (badge).toNearestInt())
                             .withMinimumWidth (120);

    // The result arrives asynchronously, possibly after this panel has gone.
    tableMenuOpen = true;
    // The SafePointer turns null once the panel is deleted. The destructor also dismisses the menu
    // while tableMenuOpen is set.
    menu.showMenuAsync (options, [safeThis = juce::Component::SafePointer<WavetableDisplay> (this), forOsc1] (int result) {
        if (safeThis == nullptr)
            return;
        safeThis->tableMenuOpen = false;
        safeThis->chooseTable (forOsc1, result);
    });
}

void WavetableDisplay::chooseTable (bool forOsc1, int menuResult)
{
    // 0 (dismissed) and any ID above nine change nothing.
    if (menuResult < 1 || menuResult > static_cast<int> (TABLE_NAMES.size()))
        return;
    if (auto* parameter = processor.apvts.getParameter (forOsc1 ? "osc1_table" : "osc2_table"))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (menuResult - 1)));
}

juce::String WavetableDisplay::readoutText() const
{
    const bool scanning = truncatedOrZero (osc1WtModeValue) == SCAN_MODE;
    // Only oscillator 1 is shown. Its 0..1 position is truncated onto 0..255, so 0.5 reads 127.
    return juce::String (scanning ? "SCAN  " : "POS ") + juce::String (static_cast<int> (scanPos1 * 255.0f)) + "/255";
}

void WavetableDisplay::setDrawingCovered (bool covered)
{
    drawingCovered = covered;
    repaint();
}

void WavetableDisplay::mouseUp (const juce::MouseEvent& e)
{
    if (drawingCovered)
        return;
    const auto where = e.getPosition();
    // badge1 is tested first.
    if (badge1.contains (where))
        showTableMenu (true);
    else if (badge2.contains (where))
        showTableMenu (false);
}

void WavetableDisplay::advance (float& scanPos, const std::atomic<float>* wtMode, const std::atomic<float>* position) const
{
    if (wtMode == nullptr || position == nullptr)
        return;

    // Clamped to 0..1; outside Scan mode it is the position itself, and in Scan mode it is the
    // speed.
    const float speedOrPosition = juce::jlimit (0.0f, 1.0f, readFinite (position, 0.0f));
    if (truncatedOrZero (wtMode) != SCAN_MODE)
    {
        scanPos = speedOrPosition;
        return;
    }
    // Each tick adds speed × 4/30, so at speed 1 and 30 ticks a second the scan sweeps the table
    // four times a second. The loop wraps the value, for example 0.9 + 0.133 = 1.033 → 0.033.
    scanPos += speedOrPosition * 4.0f / 30.0f;
    while (scanPos >= 1.0f)
        scanPos -= 1.0f;
}

void WavetableDisplay::timerCallback()
{
    // Both scans advance even while the drawing is covered, so the scan clock keeps running. The
    // watch is still updated then, and setDrawingCovered repaints on uncovering.
    advance (scanPos1, osc1WtModeValue, osc1PositionValue);
    advance (scanPos2, osc2WtModeValue, osc2PositionValue);
    using Watch = decltype (drawnFrom);
    if (drawnFrom.changed ({ Watch::read (osc1TableValue), Watch::read (osc2TableValue), Watch::read (oscMixValue),
                             Watch::read (osc1WtModeValue), scanPos1, scanPos2 })
        && ! drawingCovered)
        repaint();
}

void WavetableDisplay::drawFloorGrid (juce::Graphics& g) const
{
    const float innerWidth = static_cast<float> (std::max (getWidth() - 20, 0));
    // The same floor line as area1's bottom: 18 + (h − 66) = h − 48.
    const float floorY = 18.0f + static_cast<float> (std::max (getHeight() - 66, 0));
    // One depth line per frame sits under each frame's base, brighter toward the back. Eight
    // receding lines then rise from the floor by the back frame's offset, 154 px right and 55 px
    // up.
    const float length = innerWidth - PERSPECTIVE_WIDTH;

    for (int j = 0; j <= LAST_FRAME; ++j)
    {
        const auto fj = static_cast<float> (j);
        g.setColour (GRID.withAlpha (0.07f + 0.08f * fj / static_cast<float> (LAST_FRAME)));
        const float x = 10.0f + DEPTH_STEP_X * fj;
        const float y = floorY - DEPTH_STEP_Y * fj;
        g.drawLine (x, y, x + length, y, 0.6f);
    }

    g.setColour (GRID.withAlpha (0.09f));
    for (int k = 0; k <= 7; ++k)
    {
        const float x = 10.0f + length * static_cast<float> (k) / 7.0f;
        g.drawLine (x, floorY, x + PERSPECTIVE_WIDTH, floorY - 55.0f, 0.5f);
    }
}

void WavetableDisplay::drawBadges (juce::Graphics& g, int osc1Table, int osc2Table, float mix)
{
    const int w = getWidth();
    g.setFont (monospaced (9.0f, juce::Font::bold));

    badge1 = { 12, 20, 90, 14 };
    g.setColour (C1.withAlpha (0.15f));
    g.fillRoundedRectangle (badge1.toFloat(), 3.0f);
    g.setColour (C1);
    g.drawText (tableName (osc1Table), juce::Rectangle<int> (14, 22, 86, 10), juce::Justification::centredLeft, true);

    // Stored even while hidden: a click where the badge sits still opens oscillator 2's menu.
    badge2 = { w - 106, 20, 94, 14 };
    // At mix 0.01 or below the badge is hidden, matching paint's skipping of oscillator 2's
    // waterfall.
    if (mix > 0.01f)
    {
        g.setColour (C2.withAlpha (0.15f * mix));
        g.fillRoundedRectangle (badge2.toFloat(), 3.0f);
        g.setColour (C2.withAlpha (0.85f * mix));
        g.drawText (tableName (osc2Table), juce::Rectangle<int> (w - 104, 22, 90, 10), juce::Justification::centredRight, true);
    }
}

void WavetableDisplay::paint (juce::Graphics& g)
{
    // Nothing is painted while covered, not even the title.
    if (drawingCovered)
        return;
    const int w = getWidth();
    const int h = getHeight();

    g.setFont (monospaced (8.0f, juce::Font::bold));
    g.setColour (C1.withAlpha (0.75f));
    g.drawText ("WAVE SCANNER", juce::Rectangle<int> (8, 0, 120, 11), juce::Justification::centredLeft, true);

    const int t1 = truncatedOrZero (osc1TableValue);
    const int t2 = truncatedOrZero (osc2TableValue);
    const float mix = juce::jlimit (0.0f, 1.0f, readFinite (oscMixValue, 0.0f));

    // cachedTable starts at −1, so the first paint builds both caches. A table reading −1 leaves
    // its cache empty, and that waterfall is skipped below.
    if (t1 != cachedTable1)
    {
        rebuildCache (t1, cache1);
        cachedTable1 = t1;
    }
    if (t2 != cachedTable2)
    {
        rebuildCache (t2, cache2);
        cachedTable2 = t2;
    }

    const float innerWidth = static_cast<float> (std::max (w - 20, 0));
    // area2 starts 8 px lower and is 8 px shorter, so both areas end at h − 48. Oscillator 2's
    // waterfall is therefore lower, with a smaller amplitude.
    const juce::Rectangle<float> area1 (10.0f, 18.0f, innerWidth, static_cast<float> (std::max (h - 66, 0)));
    const juce::Rectangle<float> area2 (10.0f, 26.0f, innerWidth, static_cast<float> (std::max (h - 74, 0)));

    // Painted in order: grid, oscillator 2 faded by mix, oscillator 1 on top, badges, readout.
    drawFloorGrid (g);
    if (mix > 0.01f && ! cache2.empty())
        paintWaterfall (g, layer2, cache2, cachedTable2, C2, area2, scanPos2, mix);
    if (! cache1.empty())
        paintWaterfall (g, layer1, cache1, cachedTable1, C1, area1, scanPos1, 1.0f);

    drawBadges (g, t1, t2, mix);

    g.setFont (monospaced (7.0f, juce::Font::plain));
    g.setColour (C1.withAlpha (0.45f));
    g.drawText (readoutText(), juce::Rectangle<int> (12, h - 60, 140, 10), juce::Justification::centredLeft, true);
}

void WavetableDisplay::paintWaterfall (juce::Graphics& g, WaterfallLayer& layer, const Frames& frames, int table,
                                       juce::Colour colour, juce::Rectangle<float> area, float position, float alpha)
{
    // The margin takes the widest stroke with the mitre of a sharp peak.
    const auto bounds = area.withTop (std::max (area.getY(), waterfallTop (frames, area))).expanded (5.5f).getSmallestIntegerContainer();
    // Masks are made at physical pixel size so they stay sharp on scaled displays.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pixelWidth = juce::roundToInt (static_cast<float> (bounds.getWidth()) * scale);
    const int pixelHeight = juce::roundToInt (static_cast<float> (bounds.getHeight()) * scale);
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return;

    // A change in any of these discards every mask. The mix is oscillator 2's alpha, so each mix
    // move rebuilds its masks.
    if (layer.table != table || layer.alpha != alpha || layer.scale != scale || layer.area != area || layer.bounds != bounds)
        layer = { {}, table, alpha, scale, area, bounds };

    const int active = activeFrame (position);
    const auto& mask = layer.maskFor (active, pixelWidth, pixelHeight, [&] (juce::Image& image) {
        juce::Graphics layerGraphics (image);
        // The mask is drawn in component coordinates, shifted by the bounds' origin and scaled to
        // physical pixels.
        layerGraphics.addTransform (juce::AffineTransform::translation (static_cast<float> (-bounds.getX()), static_cast<float> (-bounds.getY())).scaled (scale));
        drawWaterfallOsc (layerGraphics, frames, colour, area, position, alpha);
    });

    // Passing true fills the current colour through the mask's coverage.
    g.setColour (colour);
    if (scale == 1.0f)
        g.drawImageAt (mask, bounds.getX(), bounds.getY(), true);
    else
        g.drawImageTransformed (mask, juce::AffineTransform::scale (1.0f / scale).translated (bounds.getPosition().toFloat()), true);
}

const juce::Image& WavetableDisplay::WaterfallLayer::maskFor (int active, int pixelWidth, int pixelHeight,
                                                              const std::function<void (juce::Image&)>& draw)
{
    // A linear search over at most twelve entries.
    for (const auto& [frame, mask] : masks)
        if (frame == active)
            return mask;

    // Positions outside the table would add slots without end: keep one per frame at most.
    if (masks.size() >= static_cast<size_t> (numFrames))
        masks.erase (masks.begin());
    // The image is created cleared, so pixels the waterfall never touches stay transparent.
    masks.emplace_back (active, juce::Image (juce::Image::SingleChannel, pixelWidth, pixelHeight, true));
    draw (masks.back().second);
    return masks.back().second;
}

void WavetableDisplay::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The controls sit in a strip 40 px above the bottom, below the waterfall floor at h − 48.
    mixLabel.setBounds (8, h - 40, 30, 12);
    mixSlider.setBounds (40, h - 40, w - 176, 12);
    modeCombo.setBounds (w - 126, h - 40, 118, 16);
}
