#pragma once

#include <juce_graphics/juce_graphics.h>

// Where everything sits in the editor window. The editor places its components with these rectangles and the
// background-art program draws the panel frames and recessed displays from the same ones, so the artwork and
// the controls cannot drift apart. Window rectangles are in window coordinates for a window of w x h; the
// rectangles inside a panel are relative to that panel's top-left corner.
class EditorLayout
{
public:
    using Rect = juce::Rectangle<int>;

    static constexpr int width = 1280;
    static constexpr int height = 760;
    static constexpr int topBarHeight = 56;

    // Top bar
    static Rect prevPresetButton (int w = width) { return { presetStripX (w), 18, 22, 20 }; }
    static Rect presetNameButton (int w = width) { return { presetStripX (w) + 26, 14, 470, 28 }; }
    static Rect nextPresetButton (int w = width) { return { presetStripX (w) + 500, 18, 22, 20 }; }
    static Rect masterKnob() { return { 250, 10, 36, 36 }; }
    static Rect masterLabel() { return { 290, 23, 50, 10 }; }
    static Rect importButton (int w = width) { return { w - 292, 16, 56, 24 }; }
    static Rect saveButton (int w = width) { return { w - 232, 16, 56, 24 }; }
    static Rect midiMapButton (int w = width) { return { w - 172, 16, 62, 24 }; }
    static Rect autoButton (int w = width) { return { w - 106, 16, 56, 24 }; }
    static Rect noteLabel (int w = width) { return { w - 46, 12, 40, 28 }; }
    static Rect topBar (int w = width) { return { 0, 0, w, topBarHeight }; }

    // The recessed field behind "<", the preset name and ">".
    static Rect presetStripField (int w = width)
    {
        return prevPresetButton (w).getUnion (nextPresetButton (w)).getUnion (presetNameButton (w)).expanded (8, 2);
    }

    // Panels
    static Rect osc1Panel() { return { 0, 56, 280, 310 }; }
    static Rect osc2Panel() { return { 281, 56, 280, 310 }; }
    static Rect wavetablePanel (int w = width) { return { 562, 56, w - 562, 310 }; }
    static Rect filterPanel (int h = height) { return { 0, 367, 290, h - 452 }; }
    static Rect envelopePanel (int h = height) { return { 291, 367, 410, h - 452 }; }
    static Rect lfoPanel (int h = height) { return { 702, 367, 330, h - 452 }; }
    static Rect macroPanel (int w = width, int h = height) { return { 1033, 367, w - 1033, h - 452 }; }
    static Rect fxPanel (int w = width, int h = height) { return { 0, h - 84, w, 84 }; }

    // The modulation matrix takes the wave scanner's place, above the strip that holds its MATRIX switch.
    static Rect matrixButton (int w = width) { return { w - 126, 346, 118, 16 }; }
    // Over the scanner's drawing, ending above its mix row.
    static Rect matrixPanel (int w = width) { return wavetablePanel (w).withHeight (266); }

    // Inside the panels (panel coordinates; pw x ph is the panel's size)
    static Rect oscTitleBand (int pw) { return { 0, 0, pw, 12 }; }
    // Reaches 2 pixels above the panel, which clips it there; the title band leaves it out.
    static Rect oscLoadWavButton (int pw) { return { pw - 66, -2, 58, 13 }; }
    static Rect scannerScreen (int pw, int ph) { return { 4, 13, pw - 8, ph - 59 }; }
    static Rect filterDisplay (int pw) { return { 10, 29, pw - 20, 64 }; }
    static Rect envelopeDisplay (int pw) { return { 15, 21, pw - 30, 90 }; }
    static Rect lfoPreview (int pw) { return { 6, 17, pw - 12, 30 }; }
    static Rect lfoTab (int index, int pw) { return { index == 0 ? 6 : lfoTabWidth (pw) + 8, 52, lfoTabWidth (pw), 14 }; }
    static Rect lfoTabs (int pw) { return lfoTab (0, pw).getUnion (lfoTab (1, pw)); }
    static constexpr int macroDividerY = 108;
    static constexpr int fxColumns = 4;
    static int fxColumnWidth (int pw) { return pw / fxColumns; }
    static Rect fxFrame (int column, int pw) { return { column * fxColumnWidth (pw) + 2, 1, fxColumnWidth (pw) - 4, 82 }; }

private:
    static int presetStripX (int w) { return (w - 522) / 2; }
    static int lfoTabWidth (int pw) { return (pw - 12) / 2; }
};
