/*
 * Checks OstrelWaveLookAndFeel's drawing. Most tests call its draw methods directly into cleared
 * ARGB images, with a throwaway component supplying state. Then they count pixels that match
 * colour predicates, or read single pixels at known spots. The hover and focus tests instead place
 * real components in a window on a ui_test::Desktop, so pointer moves and keyboard focus reach the
 * look and feel. Knobs, linear sliders, button backgrounds and the combo box outline and arrow are
 * covered.
 */
#include "UI/EditorFixture.h"

#include "UI/OstrelWaveLookAndFeel.h"

namespace
{
// Accent colour expected in a pressed button's top strip and in a toggled-on fill.
const juce::Colour AMBER { 0xFFF5A623 };
// Fill colour expected under a hovered button.
const juce::Colour HOVER { 0xFF1E2235 };

// Visits every pixel once, so the cost grows with width times height.
int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

// Images start cleared, so any alpha above zero counts as drawn.
bool opaque (juce::Colour c) { return c.getAlpha() > 0; }
} // namespace

class LookAndFeelTests : public ::testing::Test
{
protected:
    // A knob drawn at the given position (0..1) into an image of its size.
    juce::Image knob (int size, float position)
    {
        // The slider is never painted; it only supplies rotary angles and state to
        // drawRotarySlider.
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.setBounds (0, 0, size, size);
        // The final true clears the image, so every non-transparent pixel afterwards came from the
        // draw call.
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        const auto rotary = slider.getRotaryParameters();
        lookAndFeel.drawRotarySlider (g, 0, 0, size, size, position, rotary.startAngleRadians, rotary.endAngleRadians, slider);
        return image;
    }

    juce::Image buttonBackground (juce::TextButton& button, bool highlighted, bool down)
    {
        button.setBounds (0, 0, 60, 24);
        juce::Image image (juce::Image::ARGB, 60, 24, true);
        juce::Graphics g (image);
        // The red passed in as background colour appears in no expectation; the tests compare
        // against the button's buttonColourId and the look and feel's own colours.
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
        return image;
    }

    OstrelWaveLookAndFeel lookAndFeel;
};

TEST_F (LookAndFeelTests, AKnobSmallerThan23PixelsDrawsNothing)
{
    // 22 pixels draws nothing at all, while 23 draws something: the cut-off lies exactly between
    // them.
    EXPECT_EQ (countPixels (knob (22, 0.7f), opaque), 0);
    EXPECT_GT (countPixels (knob (23, 0.7f), opaque), 0);
}

TEST_F (LookAndFeelTests, AKnobNearZeroHasNoValueArcButKeepsItsBodyAndPointer)
{
    // Amber test: strong red, moderate green and little blue.
    const auto isAmberArc = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 120 && c.getBlue() < 90; };
    const auto atZero = knob (60, 0.005f);
    const auto atHalf = knob (60, 0.5f);
    // Only the tip dot is amber at zero; at half the arc adds a long amber stroke.
    EXPECT_LT (countPixels (atZero, isAmberArc), 20);
    EXPECT_GT (countPixels (atHalf, isAmberArc), 60);
    // Near-white pixels stand for the pointer, which has to stay visible at a near-zero value.
    EXPECT_GT (countPixels (atZero, [] (juce::Colour c) { return c.getBrightness() > 0.9f; }), 0) << "pointer";
    // (30, 30) is the centre of the 60-pixel knob, where the body must still be drawn.
    EXPECT_TRUE (opaque (atZero.getPixelAt (30, 30))) << "body";
}

TEST_F (LookAndFeelTests, AKnobShowsItsValueTextOnlyWhileHoveredAndOnlyWithoutATextBox)
{
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    window.setBounds (0, 0, 200, 100);
    juce::Slider plain (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    juce::Slider boxed (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    plain.setBounds (0, 0, 80, 80);
    boxed.setBounds (100, 0, 80, 100);
    plain.setValue (0.5);
    boxed.setValue (0.5);
    window.addAndMakeVisible (plain);
    window.addAndMakeVisible (boxed);

    ui_test::Desktop desktop (window);
    // Only pixels high in both red and blue count, which picks out the light value text.
    const auto bright = [] (juce::Colour c) { return c.getRed() > 200 && c.getBlue() > 200; };
    // Only the top 80 pixels are captured, so the boxed slider's text box below them is never
    // counted.
    const auto knobOnly = [&] (juce::Slider& s) { return window.createComponentSnapshot (s.getBounds().withHeight (80)); };

    const int idle = countPixels (knobOnly (plain), bright);
    desktop.move ({ 40, 40 });
    const int hovered = countPixels (knobOnly (plain), bright);
    // Hovering the plain knob's centre must add more than 10 bright pixels for its value text.
    EXPECT_GT (hovered, idle + 10);

    const int boxedIdle = countPixels (knobOnly (boxed), bright);
    desktop.move ({ 140, 40 });
    // The boxed slider already has a text box, so hovering adds nothing.
    EXPECT_EQ (countPixels (knobOnly (boxed), bright), boxedIdle);
    window.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTests, LinearSlidersFillFromTheStartOrFromTheBottomAndOtherStylesDrawNothing)
{
    juce::Slider slider;
    const auto draw = [&] (juce::Slider::SliderStyle style, float position) {
        juce::Image image (juce::Image::ARGB, 100, 40, true);
        juce::Graphics g (image);
        // The position is in pixels, not 0..1: 50 in a 100-wide horizontal track fills the left
        // half.
        lookAndFeel.drawLinearSlider (g, 0, 0, 100, 40, position, 0.0f, 0.0f, style, slider);
        return image;
    };
    const auto amberish = [] (juce::Colour c) { return c.getRed() > 150 && c.getBlue() < 100; };

    // A position of 1 pixel leaves no amber pixel at all.
    EXPECT_EQ (countPixels (draw (juce::Slider::LinearHorizontal, 1.0f), amberish), 0);
    const auto horizontal = draw (juce::Slider::LinearHorizontal, 50.0f);
    EXPECT_TRUE (amberish (horizontal.getPixelAt (25, 20)));
    EXPECT_FALSE (amberish (horizontal.getPixelAt (75, 20)));

    // For vertical sliders the position is a y value and the fill runs from it down to the bottom,
    // so y 30 is filled and y 5 is not.
    const auto vertical = draw (juce::Slider::LinearVertical, 10.0f);
    EXPECT_TRUE (amberish (vertical.getPixelAt (50, 30)));
    EXPECT_FALSE (amberish (vertical.getPixelAt (50, 5)));

    for (auto style : { juce::Slider::LinearBar, juce::Slider::TwoValueHorizontal, juce::Slider::ThreeValueVertical })
        EXPECT_EQ (countPixels (draw (style, 50.0f), opaque), 0) << style;
}

TEST_F (LookAndFeelTests, ButtonBackgroundsFollowBaseColourHoverAndState)
{
    juce::TextButton solid, clear, quiet;
    solid.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    clear.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    quiet.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    // The "noHover" property turns off the hover fill only; the pressed strip remains, as checked
    // below.
    quiet.getProperties().set ("noHover", true);

    // A transparent button: no outline, a half-transparent hover fill, and the accent strip when pressed.
    EXPECT_EQ (countPixels (buttonBackground (clear, false, false), opaque), 0);
    const auto hovered = buttonBackground (clear, true, false).getPixelAt (30, 12);
    EXPECT_NEAR (hovered.getFloatAlpha(), 0.5f, 0.02f);
    EXPECT_TRUE (ui_test::near (hovered.withAlpha (1.0f), HOVER, 3));
    // Row 1 lies inside the pressed accent strip along the top edge.
    EXPECT_TRUE (ui_test::near (buttonBackground (clear, false, true).getPixelAt (30, 1), AMBER, 40));

    // A solid button hovers to 0xFF1E2235; with "noHover" it keeps its base, but still shows the pressed look.
    EXPECT_TRUE (ui_test::near (buttonBackground (solid, true, false).getPixelAt (30, 12), HOVER, 2));
    EXPECT_TRUE (ui_test::near (buttonBackground (quiet, true, false).getPixelAt (30, 12), juce::Colours::black, 2));
    EXPECT_TRUE (ui_test::near (buttonBackground (quiet, false, true).getPixelAt (30, 1), AMBER, 40));

    // Set directly without notification, so only the drawing changes.
    solid.setToggleState (true, juce::dontSendNotification);
    const auto on = buttonBackground (solid, false, false);
    // A toggled-on button gets a faint amber fill at about 18 percent alpha, as well as the strip
    // at the top.
    EXPECT_NEAR (on.getPixelAt (30, 12).getFloatAlpha(), 0.18f, 0.02f);
    EXPECT_TRUE (ui_test::near (on.getPixelAt (30, 12).withAlpha (1.0f), AMBER, 8));
    EXPECT_TRUE (ui_test::near (on.getPixelAt (30, 1), AMBER, 40));
}

TEST_F (LookAndFeelTests, AFocusedComboBoxHasTheAmberOutlineAndTheArrowSits14PixelsFromTheRight)
{
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    window.setBounds (0, 0, 200, 60);
    juce::ComboBox combo, other;
    combo.setBounds (10, 10, 120, 20);
    other.setBounds (10, 35, 120, 20);
    window.addAndMakeVisible (combo);
    window.addAndMakeVisible (other);
    ui_test::Desktop desktop (window);

    // Samples the middle of the combo box's top edge, where the outline is drawn.
    const auto edge = [&] { return window.createComponentSnapshot (combo.getBounds()).getPixelAt (60, 0); };
    const auto unfocused = edge();
    EXPECT_TRUE (ui_test::near (unfocused, juce::Colour (0xFF2B2A2F), 25)) << unfocused.toDisplayString (true);
    combo.grabKeyboardFocus();
    // Focus arrives through the desktop asynchronously, so the test waits for it before sampling.
    ui_test::waitUntil ([&combo] { return combo.hasKeyboardFocus (true); });
    ASSERT_TRUE (combo.hasKeyboardFocus (true));
    EXPECT_GT (edge().getRed(), unfocused.getRed() + 60);

    const auto image = window.createComponentSnapshot (combo.getBounds());
    // x 106 is 14 pixels in from the right edge and y 10 is the vertical centre of the 20-high
    // box. The arrow has to be bright there and dark 5 rows lower.
    const auto arrow = image.getPixelAt (120 - 14, 10);
    EXPECT_GT (arrow.getRed(), 180);
    EXPECT_LT (image.getPixelAt (120 - 14, 15).getRed(), 100);
    window.setLookAndFeel (nullptr);
}
