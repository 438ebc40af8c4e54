/*
 * Paints the editor's background in window coordinates from the rectangles EditorLayout gives.
 * paint fills the window, then draws the top bar and each panel in turn. Each panel's frame goes
 * down before the recesses inside it, so a recess sits over the panel's gradient. EditorLayout's
 * inner areas are relative to their panel, and offset moves them into the window. paintPanel and
 * paintRecess give every panel and well the same shading, varying only the accent and frame
 * strength.
 */
#include "BackgroundPainter.h"

#include "UI/EditorLayout.h"

namespace
{
const juce::Colour WINDOW { 0xFF050508 };
const juce::Colour PANEL_TOP { 0xFF17191F };
const juce::Colour PANEL_BOTTOM { 0xFF0F1015 };
const juce::Colour RECESS { 0xFF07080B };
const juce::Colour AMBER { 0xFFF5A623 };
const juce::Colour OSC2 { 0xFFFF7820 };
const juce::Colour FILTER { 0xFFCC3800 };
const juce::Colour ENVELOPE { 0xFFD4A800 };
const juce::Colour LFO { 0xFFA07030 };
const juce::Colour COPPER { 0xFFA07030 };
const juce::Colour FX { 0xFF784020 };

// An inner area at (4, 20) in a panel at (10, 60) lands at (14, 80) in the window.
juce::Rectangle<int> offset (juce::Rectangle<int> inner, juce::Rectangle<int> panel)
{
    return inner + panel.getPosition();
}
} // namespace

void BackgroundPainter::paint (juce::Graphics& g) const
{
    using L = EditorLayout;

    g.fillAll (WINDOW);
    paintTopBar (g);

    paintOscillatorPanel (g, L::osc1Panel(), AMBER);
    paintOscillatorPanel (g, L::osc2Panel(), OSC2);
    paintScanner (g, L::wavetablePanel());

    const auto filter = L::filterPanel();
    paintPanel (g, filter, FILTER, 0.35f);
    paintRecess (g, offset (L::filterDisplay (filter.getWidth()), filter), FILTER);

    const auto envelope = L::envelopePanel();
    paintPanel (g, envelope, ENVELOPE, 0.35f);
    // The envelope's well is grown by 4 on each side and the LFO tabs' by 1, so each display sits
    // inside the recess's rim rather than on it.
    paintRecess (g, offset (L::envelopeDisplay (envelope.getWidth()), envelope).expanded (4), ENVELOPE);

    const auto lfo = L::lfoPanel();
    paintPanel (g, lfo, LFO, 0.35f);
    paintRecess (g, offset (L::lfoPreview (lfo.getWidth()), lfo), LFO);
    paintRecess (g, offset (L::lfoTabs (lfo.getWidth()), lfo).expanded (1), LFO);

    const auto macro = L::macroPanel();
    paintPanel (g, macro, COPPER, 0.35f);

    paintFxPanels (g, L::fxPanel());
}

void BackgroundPainter::paintTopBar (juce::Graphics& g) const
{
    using L = EditorLayout;
    const auto bar = L::topBar().toFloat();

    g.setGradientFill ({ juce::Colour (0xFF1B1D24), 0.0f, bar.getY(), juce::Colour (0xFF0C0D11), 0.0f, bar.getBottom(), false });
    g.fillRect (bar);
    g.setColour (AMBER.withAlpha (0.35f));
    g.fillRect (bar.getX(), bar.getBottom() - 1.0f, bar.getWidth(), 1.0f);

    paintLogo (g, { 14.0f, 10.0f, 200.0f, 36.0f });
    paintRecess (g, L::presetStripField(), AMBER);

    // A shallow well under the master knob.
    const auto knob = L::masterKnob().toFloat().expanded (3.0f);
    g.setColour (juce::Colour (0xFF08090C));
    g.fillEllipse (knob);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawEllipse (knob, 1.0f);
}

void BackgroundPainter::paintLogo (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // An emblem: a rounded tile holding one cycle of a wave, with three fading table frames behind it.
    const auto tile = area.withWidth (area.getHeight()).reduced (1.0f);
    g.setColour (AMBER.withAlpha (0.12f));
    g.fillRoundedRectangle (tile, 6.0f);
    g.setColour (AMBER.withAlpha (0.8f));
    g.drawRoundedRectangle (tile, 6.0f, 1.2f);

    // Frames run from 3 down to 0, so the back frames are drawn first and frame 0, the brightest
    // and thickest, ends on top.
    for (int frame = 3; frame >= 0; --frame)
    {
        // Each back frame steps 2.5 right and up, so frame 3 sits 7.5 right of and 7.5 above frame
        // 0.
        const auto shift = (float) frame * 2.5f;
        const auto wave = tile.reduced (6.0f, 9.0f).translated (shift, -shift);
        juce::Path path;

        for (int i = 0; i <= 48; ++i)
        {
            const auto p = (float) i / 48.0f;
            // The sine is subtracted because y grows downward, so the wave rises first. Back
            // frames shrink toward the cycle's end: frame 3 reaches 0.65 of full height at p = 1.
            const auto y = wave.getCentreY() - std::sin (p * juce::MathConstants<float>::twoPi) * wave.getHeight() * 0.5f
                                                 * (1.0f - 0.35f * p * (float) frame / 3.0f);
            const auto x = wave.getX() + p * wave.getWidth();
            i == 0 ? path.startNewSubPath (x, y) : path.lineTo (x, y);
        }

        // Back frames fade with depth: alpha 0.35, 0.25 and 0.15 for frames 1 to 3.
        g.setColour (AMBER.withAlpha (frame == 0 ? 1.0f : 0.45f - 0.1f * (float) frame));
        g.strokePath (path, juce::PathStrokeType (frame == 0 ? 1.8f : 1.0f));
    }

    // A word mark drawn as bars, so the picture needs no font.
    auto bars = area.withTrimmedLeft (area.getHeight() + 10.0f).reduced (0.0f, 9.0f);
    // Three bars with two 5-pixel gaps span 26 + 5 + 30 + 5 + 18 = 84, the underline's width
    // below.
    const float widths[] = { 26.0f, 30.0f, 18.0f };

    for (auto w : widths)
    {
        g.setColour (juce::Colour (0xFFE8EDF8).withAlpha (0.85f));
        g.fillRoundedRectangle (bars.removeFromLeft (w).removeFromTop (7.0f), 2.0f);
        bars.removeFromLeft (5.0f);
    }

    auto underline = area.withTrimmedLeft (area.getHeight() + 10.0f).withTrimmedTop (area.getHeight() * 0.62f).withHeight (3.0f);
    g.setColour (AMBER.withAlpha (0.7f));
    g.fillRoundedRectangle (underline.withWidth (84.0f), 1.5f);
}

void BackgroundPainter::paintOscillatorPanel (juce::Graphics& g, juce::Rectangle<int> panel, juce::Colour accent) const
{
    paintPanel (g, panel, accent, 0.85f);

    // A light band under the black title. LOAD WAV sits on the panel's dark ground instead: its lit look (the
    // accent as text on a faint accent fill) would vanish on the band.
    const auto band = offset (EditorLayout::oscTitleBand (panel.getWidth()), panel).reduced (1, 0).withTrimmedTop (1);
    // The band was inset by 1 at the sides and top, so the panel's 1-pixel frame stays visible
    // around it.
    juce::RectangleList<int> bandParts (band);
    // The LOAD WAV rectangle is grown by 1 before it is cut out, leaving a pixel of dark ground
    // around the button.
    bandParts.subtract (offset (EditorLayout::oscLoadWavButton (panel.getWidth()), panel).expanded (1));

    g.setGradientFill ({ accent.brighter (0.35f), 0.0f, (float) band.getY(), accent, 0.0f, (float) band.getBottom(), false });
    g.fillRectList (bandParts);
}

void BackgroundPainter::paintScanner (juce::Graphics& g, juce::Rectangle<int> panel) const
{
    paintPanel (g, panel, AMBER, 0.3f);

    // The radial gradient runs from the screen's centre to its corner, darkening the edges.
    const auto screen = offset (EditorLayout::scannerScreen (panel.getWidth(), panel.getHeight()), panel).toFloat();
    g.setGradientFill ({ juce::Colour (0xFF0B0D13), screen.getCentreX(), screen.getCentreY(),
                         juce::Colour (0xFF030305), screen.getX(), screen.getY(), true });
    g.fillRoundedRectangle (screen, 4.0f);
    g.setColour (juce::Colours::black);
    // The black line is inset by half a pixel, so its 1-pixel stroke falls inside the screen; the
    // faint amber line sits just outside it.
    g.drawRoundedRectangle (screen.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (AMBER.withAlpha (0.18f));
    g.drawRoundedRectangle (screen.expanded (0.5f), 4.5f, 1.0f);
}

void BackgroundPainter::paintFxPanels (juce::Graphics& g, juce::Rectangle<int> panel) const
{
    // Only the columns get frames; the FX panel as a whole gets none of its own.
    for (int column = 0; column < EditorLayout::fxColumns; ++column)
        paintPanel (g, offset (EditorLayout::fxFrame (column, panel.getWidth()), panel), FX, 0.6f);
}

void BackgroundPainter::paintPanel (juce::Graphics& g, juce::Rectangle<int> panel, juce::Colour accent, float frameAlpha)
{
    const auto area = panel.toFloat();
    g.setGradientFill ({ PANEL_TOP, 0.0f, area.getY(), PANEL_BOTTOM, 0.0f, area.getBottom(), false });
    g.fillRect (area);

    g.setColour (juce::Colours::white.withAlpha (0.04f));
    // A 1-pixel highlight one pixel below the top, inset by 1 at each side to stay inside the
    // frame.
    g.fillRect (area.getX() + 1.0f, area.getY() + 1.0f, area.getWidth() - 2.0f, 1.0f);
    g.setColour (accent.withAlpha (frameAlpha));
    g.drawRect (area, 1.0f);
}

void BackgroundPainter::paintRecess (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent)
{
    const auto r = area.toFloat();
    g.setColour (RECESS);
    g.fillRoundedRectangle (r, 3.0f);

    // Shadow along the top edge, a faint catch-light along the bottom.
    g.setGradientFill ({ juce::Colours::black.withAlpha (0.7f), 0.0f, r.getY(), juce::Colours::transparentBlack, 0.0f, r.getY() + 5.0f, false });
    // The shadow's fill is capped at 6 high, so a shallow recess gets no shadow taller than
    // itself; the gradient is already transparent 5 down.
    g.fillRoundedRectangle (r.withHeight (juce::jmin (6.0f, r.getHeight())), 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    // The catch-light is inset by 3, the corner radius, so it stays clear of the rounded corners.
    g.fillRect (r.getX() + 3.0f, r.getBottom() - 1.0f, r.getWidth() - 6.0f, 1.0f);
    g.setColour (accent.withAlpha (0.22f));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
}
