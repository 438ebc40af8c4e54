/*
 * Checks the MIDI learn overlay through the full editor and processor. The MIDI MAP button
 * switches the processor's midiLearnActive flag, which shows or hides a darkening veil and an
 * instruction line drawn over the preset name. In learn mode, clicking a control with a component
 * ID makes it processor.midiLearnTarget and frames it white. A controller event sent through
 * processBlock then maps that target, after which the overlay shows its CC number and a green
 * frame. The learn state lives on the processor, so an editor opened later picks it up.
 */
#include "UI/EditorFixture.h"
#include "UI/EditorLayout.h"

namespace
{
// Colour expected on the frame of a selected control.
const juce::Colour WHITE { 0xFFE8EAF0 };
const juce::Colour GREEN { 0xFF4CFF91 };
// The line shown while no control is selected.
const char* const firstLine = "MIDI MAP: click a knob to select, then move a MIDI CC";

// Exact comparison over a's size; b must be at least as large.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differing;
}

// Pixels of the amber text (the name's or the line's) against the dark field.
int textPixels (const juce::Image& image)
{
    // Red above 150 counts as text.
    int text = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            text += image.getPixelAt (x, y).getRed() > 150 ? 1 : 0;
    return text;
}
} // namespace

class MidiLearnOverlayTests : public EditorFixture
{
protected:
    MidiLearnOverlay& overlay() { return *ui_test::findFirst<MidiLearnOverlay> (*editor); }
    juce::Button& midiMap() { return button ("MIDI MAP"); }
    juce::Component& masterKnob() { return byId ("master_volume"); }
    juce::String target() const { return processor.midiLearnTarget.get(); }

    void learnMode (bool on)
    {
        // The button is triggered only when its state differs, so asking for the current mode does
        // nothing.
        if (midiMap().getToggleState() != on)
            ui_test::trigger (midiMap());
        // ASSERT inside a void helper returns only from the helper; the calling test keeps
        // running.
        ASSERT_EQ (processor.midiLearnActive.load(), on);
    }

    void sendController (int controller, int value)
    {
        // Prepared again on every call, so it works without any earlier setup. The single event is
        // on channel 1 at sample 0.
        processor.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
        processor.processBlock (buffer, midi);
    }

    // The preset strip's name field as the window shows it.
    juce::Image presetField()
    {
        // createCopy detaches the clip from the snapshot's pixels, so later comparisons hold a
        // separate image.
        return snapshot().getClippedImage (EditorLayout::presetNameButton()).createCopy();
    }

    // The left edge of a control's frame, halfway down, in a snapshot of the editor.
    juce::Colour frameEdge (juce::Component& control)
    {
        // One pixel inside the control's left edge at its vertical centre, in editor coordinates,
        // which is where the frame is drawn.
        const auto r = ui_test::boundsIn (*editor, control);
        return ui_test::pixel (snapshot(), r.getX() + 1, r.getCentreY());
    }
};

TEST_F (MidiLearnOverlayTests, OffMeansNoVeilAndClicksLeaveTheTargetAlone)
{
    const auto plain = snapshot();
    EXPECT_FALSE (midiMap().getToggleState());
    auto& window = showOnDesktop();
    // With learn mode off, clicking a learnable knob leaves the target empty.
    window.click (masterKnob());
    EXPECT_EQ (target(), "");

    learnMode (true);
    EXPECT_TRUE (overlay().isVisible());
    const auto veiled = snapshot();
    // The veil darkens the window under it (here the top bar below the preset strip).
    EXPECT_LT (ui_test::pixel (veiled, 700, 50).getBrightness(), ui_test::pixel (plain, 700, 50).getBrightness());

    learnMode (false);
    EXPECT_FALSE (overlay().isVisible());
    // A tolerance of 0: with the veil gone, the pixel must be exactly as it was.
    EXPECT_TRUE (ui_test::near (ui_test::pixel (snapshot(), 700, 50), ui_test::pixel (plain, 700, 50), 0));
}

TEST_F (MidiLearnOverlayTests, ClickingALearnableControlMakesItTheTargetAndFramesItWhite)
{
    auto& window = showOnDesktop();
    learnMode (true);
    EXPECT_EQ (overlay().getInstructionText(), firstLine);
    const auto unselected = frameEdge (masterKnob());

    window.click (masterKnob());
    EXPECT_EQ (target(), "master_volume");
    EXPECT_EQ (overlay().getInstructionText(), "MIDI MAP: move a MIDI CC to assign to  [master_volume]");
    const auto selected = frameEdge (masterKnob());
    EXPECT_GT (selected.getBrightness(), 0.6f);
    // The selected frame has to be clearly white, and at least 0.3 brighter than the unselected
    // one.
    EXPECT_GT (selected.getBrightness(), unselected.getBrightness() + 0.3f);

    // Components without an ID (a caption, the preset strip) leave the target as it was.
    window.click ({ 300, 28 });
    window.click (button ("<"));
    EXPECT_EQ (target(), "master_volume");

    learnMode (false);
    // Leaving learn mode clears the target, and coming back starts at the first line.
    EXPECT_EQ (target(), "");
    learnMode (true);
    EXPECT_EQ (overlay().getInstructionText(), firstLine);
}

TEST_F (MidiLearnOverlayTests, TheNextControllerMapsTheTargetWhichThenShowsItsNumberInGreen)
{
    auto& window = showOnDesktop();
    learnMode (true);
    window.click (masterKnob());
    // CC 74 with value 64; the overlay catches up asynchronously, so the test waits for the
    // target, the text and the line together.
    sendController (74, 64);
    ui_test::waitUntil ([this] {
        return target().isEmpty() && overlay().getControllerText ("master_volume") == "CC74"
            && overlay().getInstructionText() == firstLine;
    });

    EXPECT_EQ (target(), "");
    EXPECT_EQ (processor.midiMappings.getMapping (74), "master_volume");
    EXPECT_EQ (overlay().getControllerText ("master_volume"), "CC74");
    EXPECT_EQ (overlay().getInstructionText(), firstLine);
    // A mapped control's frame turns green.
    EXPECT_GT (frameEdge (masterKnob()).getGreen(), 150);

    window.click (masterKnob());
    const auto selected = frameEdge (masterKnob());
    // Selecting the mapped knob again puts the white frame in place of the green one.
    EXPECT_TRUE (ui_test::near (selected, WHITE, 60)) << selected.toDisplayString (true);
}

// The instruction line is centred over the top bar, right on the preset name: in learn mode the name gives way.
TEST_F (MidiLearnOverlayTests, TheInstructionLineIsAloneOnThePresetStrip)
{
    const auto plain = presetField();
    learnMode (true);
    const auto learning = presetField();
    EXPECT_GT (textPixels (learning), 40) << "the line is drawn";
    EXPECT_GT (differingPixels (learning, plain), 40);

    // Another preset, or a window opened in learn mode, shows the same line and nothing of a name.
    ui_test::trigger (button (">"));
    EXPECT_EQ (differingPixels (presetField(), learning), 0);
    closeEditor();
    openEditor();
    EXPECT_EQ (differingPixels (presetField(), learning), 0);

    // Going back to the first preset before leaving learn mode makes the name match the plain
    // image.
    ui_test::trigger (button ("<"));
    learnMode (false);
    EXPECT_EQ (differingPixels (presetField(), plain), 0) << "the name is back as it was";
}

TEST_F (MidiLearnOverlayTests, AParameterMappedFromTwoControllersShowsTheLowest)
{
    processor.midiMappings.setMapping (20, "master_volume");
    // The later mapping, 7, is also the lower one, and it is the one shown.
    processor.midiMappings.setMapping (7, "master_volume");
    EXPECT_EQ (overlay().getControllerText ("master_volume"), "CC7");
    // A parameter with no mapping gives an empty string.
    EXPECT_EQ (overlay().getControllerText ("filter_cutoff"), "");
}

TEST_F (MidiLearnOverlayTests, HiddenControlsAndTheirChildrenGetNoFrame)
{
    juce::Component hiddenPanel;
    juce::Slider inside;
    inside.setComponentID ("filter_cutoff");
    hiddenPanel.addAndMakeVisible (inside);
    hiddenPanel.setBounds (600, 420, 80, 80);
    inside.setBounds (0, 0, 80, 80);
    processor.midiMappings.setMapping (5, "filter_cutoff");
    // Added hidden and at the back. (601, 460) is one pixel inside the inner slider's left edge,
    // halfway down.
    editor->addChildComponent (hiddenPanel, 0);

    learnMode (true);
    const auto withHidden = ui_test::pixel (snapshot(), 601, 460);
    hiddenPanel.setVisible (true);
    const auto withShown = ui_test::pixel (snapshot(), 601, 460);
    // Removed before the test's local panel is destroyed, since the editor outlives it.
    editor->removeChildComponent (&hiddenPanel);

    EXPECT_LT (withHidden.getGreen(), 100);
    // Once shown, the mapped slider inside the panel gets its green frame.
    EXPECT_GT (withShown.getGreen(), withHidden.getGreen() + 40);
}

TEST_F (MidiLearnOverlayTests, AWindowOpenedInLearnModeStartsWithMidiMapOn)
{
    learnMode (true);
    closeEditor();
    // The learn state survives on the processor while no editor exists.
    openEditor();
    EXPECT_TRUE (midiMap().getToggleState());
    EXPECT_TRUE (overlay().isVisible());

    auto& window = showOnDesktop();
    window.click (masterKnob());
    EXPECT_EQ (target(), "master_volume");

    // Switching off from a reopened window clears both the flag and the target.
    ui_test::trigger (midiMap());
    EXPECT_FALSE (processor.midiLearnActive.load());
    EXPECT_EQ (target(), "");
}
