/*
 * Gives the editor a dark palette with an amber accent. Text-button backgrounds, toggle buttons,
 * combo boxes, labels, and linear and rotary sliders get their own drawing. The constructor
 * mirrors the accent into the V4 palette, so parts drawn by V4 match. Each override is built from
 * small const helpers: a track then a fill for linear sliders, and a body, arc strokes, pointer
 * and hover readout for knobs. Focus rings appear only when EditorKeyboardFocus says the component
 * shows one, in accent at 0.7 alpha like a focused combo box outline. The on look of text buttons
 * always uses accentColour, not the button's own on colour.
 */
#include "OstrelWaveLookAndFeel.h"

#include "EditorKeyboardFocus.h"

#include <algorithm>

namespace
{
constexpr juce::uint32 AMBER = 0xFFF5A623;
constexpr juce::uint32 PANEL_TEXT = 0xFF7A8099;
constexpr juce::uint32 BRIGHT_TEXT = 0xFFE8EDF8;
constexpr juce::uint32 FIELD = 0xFF111318;
constexpr juce::uint32 OUTLINE = 0xFF2B2A2F;
constexpr juce::uint32 QUIET_OUTLINE = 0xFF1C2030;
constexpr juce::uint32 HOVER = 0xFF1E2235;
constexpr juce::uint32 TRACK = 0xFF1A1D26;

// Insets every side by amount and clamps width and height at zero, so a small rectangle gives an
// empty area instead of a negative size. For example, a 3 px wide rectangle inset by 2 gives width
// 0 rather than -1.
juce::Rectangle<float> insetNotBelowZero (juce::Rectangle<float> r, float amount)
{
    return { r.getX() + amount, r.getY() + amount, std::max (0.0f, r.getWidth() - 2.0f * amount),
             std::max (0.0f, r.getHeight() - 2.0f * amount) };
}

// The angle runs clockwise from straight up, as rotary slider angles do. Angle 0 gives (cx, cy -
// distance), and pi/2 gives (cx + distance, cy).
juce::Point<float> alongAngle (float cx, float cy, float distance, float angle)
{
    return { cx + distance * std::sin (angle), cy - distance * std::cos (angle) };
}
} // namespace

OstrelWaveLookAndFeel::OstrelWaveLookAndFeel() : accentColour (AMBER)
{
    const juce::Colour amber (AMBER);
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xFF050508));
    setColour (juce::Slider::thumbColourId, amber);
    setColour (juce::Slider::trackColourId, juce::Colour (TRACK));
    setColour (juce::Slider::backgroundColourId, juce::Colour (TRACK));
    setColour (juce::Label::textColourId, juce::Colour (PANEL_TEXT));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (FIELD));
    setColour (juce::ComboBox::textColourId, juce::Colour (BRIGHT_TEXT));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (OUTLINE));
    setColour (juce::ComboBox::arrowColourId, amber);
    setColour (juce::ComboBox::focusedOutlineColourId, amber);
    setColour (juce::TextButton::buttonColourId, juce::Colour (FIELD));
    setColour (juce::TextButton::buttonOnColourId, amber.withAlpha (0.15f));
    setColour (juce::TextButton::textColourOffId, juce::Colour (PANEL_TEXT));
    setColour (juce::TextButton::textColourOnId, amber);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF0A0B10));
    setColour (juce::PopupMenu::textColourId, juce::Colour (BRIGHT_TEXT));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (HOVER));
    setColour (juce::PopupMenu::highlightedTextColourId, amber);
    setColour (juce::PopupMenu::headerTextColourId, amber.withAlpha (0.7f));
    setColour (juce::ToggleButton::tickColourId, amber);
    setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xFF3A3F55));
}

// The passed background colour is ignored and buttonColourId is read directly, so per-button
// recolouring such as the oscillator selectors' takes effect. A button counts as active when
// toggled on or pressed. The "noHover" property turns off the hover look.
void OstrelWaveLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto r = insetNotBelowZero (button.getLocalBounds().toFloat(), 0.5f);
    const auto base = button.findColour (juce::TextButton::buttonColourId);
    const bool transparent = base.isTransparent();
    const bool active = button.getToggleState() || shouldDrawButtonAsDown;
    const bool hover = shouldDrawButtonAsHighlighted && ! button.getProperties().contains ("noHover");

    // For example, a transparent, unpressed, hovered button gets the hover colour at half alpha,
    // while an unhovered one keeps its transparent base.
    const auto fill = active ? accentColour.withAlpha (0.18f)
                    : hover  ? (transparent ? juce::Colour (HOVER).withAlpha (0.5f) : juce::Colour (HOVER))
                             : base;
    // A fully transparent fill is skipped, which leaves a transparent, unhovered button unpainted.
    if (fill.getAlpha() != 0)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (r, 3.0f);
    }

    // A transparent button gets no outline, even when active or hovered.
    if (! transparent)
    {
        g.setColour (active ? accentColour.withAlpha (0.8f) : juce::Colour (hover ? OUTLINE : QUIET_OUTLINE));
        g.drawRoundedRectangle (r, 3.0f, 1.0f);
    }

    // A 1.5 px accent bar marks the top of an active button. It is inset 3 px at each end to clear
    // the 3 px corners.
    if (active)
    {
        g.setColour (accentColour);
        g.fillRect (juce::Rectangle<float> (r.getX() + 3.0f, r.getY(), r.getWidth() - 6.0f, 1.5f));
    }

    // Inside the outline, so it reads beside the on look's amber outline and between buttons that touch.
    if (EditorKeyboardFocus::showsFocusRing (button))
        drawFocusRing (g, insetNotBelowZero (r, 2.0f), 2.0f);
}

// V4 draws the tick and text first; the ring goes on top, over the whole button inset half a
// pixel.
void OstrelWaveLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    juce::LookAndFeel_V4::drawToggleButton (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    if (EditorKeyboardFocus::showsFocusRing (button))
        drawFocusRing (g, insetNotBelowZero (button.getLocalBounds().toFloat(), 0.5f), 3.0f);
}

// In the focused combo box's outline colour.
void OstrelWaveLookAndFeel::drawFocusRing (juce::Graphics& g, juce::Rectangle<float> ring, float cornerSize) const
{
    g.setColour (accentColour.withAlpha (0.7f));
    g.drawRoundedRectangle (ring, cornerSize, 1.0f);
}

// Paints only the field, outline and arrow; the box's own label draws the text. The pressed state
// and button-area arguments are ignored.
void OstrelWaveLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                          juce::ComboBox& box)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    g.setColour (juce::Colour (FIELD));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    // In the editor a menu shows the keys as every control does, only once Tab or Shift-Tab brought them: opened
    // and closed with the mouse it looks as before. A dialog's menu (a chooser's folder box) shows them while it
    // holds them.
    const bool focused = EditorKeyboardFocus::isInEditorWindow (box) ? EditorKeyboardFocus::showsFocusRing (box)
                                                                     : box.hasKeyboardFocus (true);
    g.setColour (focused ? accentColour.withAlpha (0.7f) : juce::Colour (OUTLINE));
    // The half-pixel offset centres the 1 px stroke on pixels, and the size clamps keep it valid
    // for boxes under 1 px.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 3.0f, 1.0f);

    // The arrow is a downward triangle 8 px wide and 5 px tall, centred 14 px from the right edge.
    const float ax = w - 14.0f;
    const float ay = h / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (ax - 4.0f, ay - 2.5f, ax + 4.0f, ay - 2.5f, ax, ay + 2.5f);
    g.setColour (accentColour.withAlpha (0.8f));
    g.fillPath (arrow);
}

// Draws only the text, in the label's colour, font and justification across its whole bounds, with
// ellipses when it does not fit. No background or outline is painted.
void OstrelWaveLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (label.getFont());
    g.drawText (label.getText(), label.getLocalBounds(), label.getJustificationType(), true);
}

void OstrelWaveLookAndFeel::drawTrack (juce::Graphics& g, juce::Rectangle<float> track) const
{
    g.setColour (juce::Colour (TRACK));
    g.fillRoundedRectangle (track, 2.5f);
    g.setColour (juce::Colour (QUIET_OUTLINE));
    g.drawRoundedRectangle (track, 2.5f, 1.0f);
}

// The glow rectangle is the fill rectangle widened by 2 px on each side of the cross axis, drawn
// underneath at lower alpha.
void OstrelWaveLookAndFeel::drawFill (juce::Graphics& g, juce::Rectangle<float> glow, juce::Rectangle<float> fill) const
{
    g.setColour (accentColour.withAlpha (0.25f));
    g.fillRoundedRectangle (glow, 3.5f);
    g.setColour (accentColour.withAlpha (0.9f));
    g.fillRoundedRectangle (fill, 2.5f);
}

// Only the horizontal and vertical linear styles are drawn; any other style draws nothing. The min
// and max positions are ignored.
void OstrelWaveLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float, float, juce::Slider::SliderStyle style, juce::Slider&)
{
    const auto fx = static_cast<float> (x);
    const auto fy = static_cast<float> (y);
    const auto fw = static_cast<float> (width);
    const auto fh = static_cast<float> (height);

    if (style == juce::Slider::LinearHorizontal)
    {
        constexpr float t = 4.0f;
        const float trackY = fy + fh / 2.0f - t / 2.0f;
        drawTrack (g, { fx, trackY, fw, t });
        // The fill runs from the left edge to the thumb. With x = 10 and sliderPos = 60 it is 50
        // px wide. At 1 px or less it is skipped, so a minimum value shows the bare track.
        const float filled = sliderPos - fx;
        if (filled > 1.0f)
            drawFill (g, { fx, trackY - 2.0f, filled, t + 4.0f }, { fx, trackY, filled, t });
    }
    else if (style == juce::Slider::LinearVertical)
    {
        constexpr float t = 5.0f;
        const float trackX = fx + fw / 2.0f - t / 2.0f;
        drawTrack (g, { trackX, fy, t, fh });
        // The fill rises from the bottom to the thumb. With y = 0, height 100 and sliderPos = 70
        // it is 30 px tall.
        const float filled = fy + fh - sliderPos;
        if (filled > 1.0f)
            drawFill (g, { trackX - 2.0f, sliderPos, t + 4.0f, filled }, { trackX, sliderPos, t, filled });
    }
}

// Three layers are drawn in order. First comes a radial shadow ellipse 2.1 times the radius
// across, shifted down. Then the body gets a vertical gradient, lighter at the top. A 1.8 px dark
// rim goes last.
void OstrelWaveLookAndFeel::drawKnobBody (juce::Graphics& g, float cx, float cy, float radius) const
{
    const float shadowTop = cy - 0.65f * radius + 2.5f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x55000000), cx, cy + 0.35f * radius,
                                             juce::Colours::transparentBlack, cx, cy + 1.5f * radius, true));
    g.fillEllipse (cx - 1.05f * radius, shadowTop, 2.1f * radius, 2.1f * radius);

    juce::ColourGradient body (juce::Colour (0xFF2E2E38), cx, cy - radius, juce::Colour (0xFF111116), cx, cy + radius, false);
    body.addColour (0.38, juce::Colour (0xFF202028));
    body.addColour (0.68, juce::Colour (0xFF161620));
    g.setGradientFill (body);
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);

    g.setColour (juce::Colour (0xFF040407));
    g.drawEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, 1.8f);
}

// The pointer runs from 0.52 to 0.88 of the radius along the angle. An offset dark copy is drawn
// first as a shadow. Thickness is at least 1 px and the accent end dot at least 1.4 px. With
// radius 20 they are 1.9 and 2.0.
void OstrelWaveLookAndFeel::drawKnobPointer (juce::Graphics& g, float cx, float cy, float radius, float angle) const
{
    const auto inner = alongAngle (cx, cy, 0.52f * radius, angle);
    const auto outer = alongAngle (cx, cy, 0.88f * radius, angle);
    const float thickness = std::max (0.095f * radius, 1.0f);

    g.setColour (juce::Colour (0x50000000));
    g.drawLine ({ inner.translated (0.5f, 0.7f), outer.translated (0.5f, 0.7f) }, thickness);
    g.setColour (juce::Colour (0xFFF0F0F8));
    g.drawLine ({ inner, outer }, thickness);

    const float dot = std::max (0.1f * radius, 1.4f);
    g.setColour (accentColour.withAlpha (0.88f));
    g.fillEllipse (outer.x - dot, outer.y - dot, 2.0f * dot, 2.0f * dot);
}

// Shows the value only while the mouse is over or pressing the slider, and only when the slider
// has no text box, so it never duplicates one. The text comes from the slider's own
// getTextFromValue. The font is 0.4 of the radius, but never below 6.
void OstrelWaveLookAndFeel::drawHoverReadout (juce::Graphics& g, juce::Rectangle<int> area, float radius,
                                              juce::Slider& slider) const
{
    const bool engaged = slider.isMouseOver (false) || slider.isMouseButtonDown (false);
    if (! engaged || slider.getTextBoxPosition() != juce::Slider::NoTextBox)
        return;

    g.setColour (juce::Colour (BRIGHT_TEXT).withAlpha (0.92f));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), std::max (0.4f * radius, 6.0f), juce::Font::plain));
    g.drawText (slider.getTextFromValue (slider.getValue()), area, juce::Justification::centred, false);
}

// The 7.5 px margin leaves room for the arc at radius + 3 and its widest 4.5 px stroke. A 46 px
// knob gets radius 23 - 7.5 = 15.5 and an arc at 18.5. A radius under 4 draws nothing.
void OstrelWaveLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const float radius = static_cast<float> (std::min (width, height)) / 2.0f - 7.5f;
    if (radius < 4.0f)
        return;

    const float cx = static_cast<float> (x) + static_cast<float> (width) / 2.0f;
    const float cy = static_cast<float> (y) + static_cast<float> (height) / 2.0f;
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    drawKnobBody (g, cx, cy, radius);

    // No arc is drawn at or very near the minimum, so no stub shows there. The three strokes go
    // from wide and faint to thin and bright, forming a glow along the value arc.
    if (sliderPos > 0.005f)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, radius + 3.0f, radius + 3.0f, 0.0f, rotaryStartAngle, angle, true);
        const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
        const juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded;
        const std::pair<float, float> strokes[] = { { 4.5f, 0.18f }, { 2.4f, 0.42f }, { 1.6f, 0.96f } };
        for (const auto& [thickness, alpha] : strokes)
        {
            g.setColour (accentColour.withAlpha (alpha));
            g.strokePath (arc, juce::PathStrokeType (thickness, joint, cap));
        }
    }

    drawKnobPointer (g, cx, cy, radius, angle);
    drawHoverReadout (g, { x, y, width, height }, radius, slider);
}
