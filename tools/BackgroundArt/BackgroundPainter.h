#pragma once

#include <juce_graphics/juce_graphics.h>

// Paints the editor's fixed artwork in window coordinates: the top bar with its logo and recessed preset
// strip, every panel's frame and the recessed areas the panels draw into. No text: the panels draw their own
// titles and captions, and a font-free picture renders the same on every machine.
class BackgroundPainter
{
public:
    void paint (juce::Graphics& g) const;

private:
    void paintTopBar (juce::Graphics& g) const;
    void paintLogo (juce::Graphics& g, juce::Rectangle<float> area) const;
    void paintOscillatorPanel (juce::Graphics& g, juce::Rectangle<int> panel, juce::Colour accent) const;
    void paintScanner (juce::Graphics& g, juce::Rectangle<int> panel) const;
    void paintFxPanels (juce::Graphics& g, juce::Rectangle<int> panel) const;

    static void paintPanel (juce::Graphics& g, juce::Rectangle<int> panel, juce::Colour accent, float frameAlpha);
    static void paintRecess (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent);
};
