/*
 * Checks MacroSection with a real processor. It checks the fixed layout of its six sliders, six
 * labels and octave button at 247 by 308. The octave button must write "sub_octave" both ways and
 * follow changes made from another thread, by a state load or by raw stores with non-finite
 * values, catching up within a tick on the message thread. A panel must stay drawable after NaN
 * automation. Editors opened and closed many times must leave nothing registered that later
 * parameter changes could reach.
 */
#include "PanelProbe.h"

#include "UI/MacroSection.h"

#include <cmath>
#include <limits>
#include <thread>

using MacroSectionTests = EditorFixture;

TEST_F (MacroSectionTests, LayoutAtTheWindowSize)
{
    MacroSection panel (processor);
    // The size the panel gets inside the editor window; every expected rectangle below depends on
    // it.
    panel.setBounds (0, 0, 247, 308);

    const auto sliders = ui_test::childrenOf<juce::Slider> (panel);
    const auto labels = ui_test::childrenOf<juce::Label> (panel);
    // ASSERT here makes the fixed indexing below safe.
    ASSERT_EQ (sliders.size(), 6u);
    ASSERT_EQ (labels.size(), 6u);

    // A top row of three 46-pixel knobs, with a gap at x 59 to 127 for the octave button, and a
    // bottom row of three 69 by 163 faders.
    const std::vector<juce::Rectangle<int>> expectedSliders { { 13, 18, 46, 46 },  { 127, 18, 46, 46 },
                                                              { 184, 18, 46, 46 }, { 12, 124, 69, 163 },
                                                              { 89, 124, 69, 163 }, { 166, 124, 69, 163 } };
    const std::vector<std::pair<juce::String, juce::Rectangle<int>>> expectedLabels {
        { "SUB", { 8, 66, 57, 10 } },     { "NOISE", { 122, 66, 57, 10 } },     { "COLOR", { 179, 66, 57, 10 } },
        { "COLOUR", { 8, 293, 77, 13 } }, { "SATURATION", { 85, 293, 77, 13 } }, { "SPACE", { 162, 293, 77, 13 } }
    };
    // Assumes childrenOf returns children in the same order as these tables.
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (sliders[i]->getBounds(), expectedSliders[i]) << i;
        EXPECT_EQ (labels[i]->getText(), expectedLabels[i].first);
        EXPECT_EQ (labels[i]->getBounds(), expectedLabels[i].second) << expectedLabels[i].first;
    }
    auto* octave = ui_test::findButton (panel, "-1");
    ASSERT_NE (octave, nullptr);
    EXPECT_EQ (octave->getBounds(), juce::Rectangle<int> (79, 33, 28, 16));

    // Only the three character faders are learnable, under their macro's ID.
    EXPECT_EQ (ui_test::componentIds (panel), juce::StringArray ({ "macro1", "macro2", "macro3" }));
    // The first fader, the fourth slider, carries the first macro's ID.
    EXPECT_EQ (sliders[3]->getComponentID(), "macro1");
}

TEST_F (MacroSectionTests, OctaveButtonWritesSubOctaveBothWays)
{
    auto& desktop = showOnDesktop();
    auto* panel = ui_test::findFirst<MacroSection> (*editor);
    ASSERT_NE (panel, nullptr);
    auto* octave = ui_test::findButton (*panel, "-1");
    ASSERT_NE (octave, nullptr);

    desktop.click (*octave);
    EXPECT_EQ (param ("sub_octave"), 1.0f);
    EXPECT_EQ (octave->getButtonText(), "-2");
    // The button shows the octave through its text; its toggle state stays off.
    EXPECT_FALSE (octave->getToggleState());
    ui_test::writePng (snapshot(), "macro-octave2.png");

    desktop.click (*octave);
    EXPECT_EQ (param ("sub_octave"), 0.0f);
    EXPECT_EQ (octave->getButtonText(), "-1");
    ui_test::writePng (snapshot(), "macro-default.png");
}

// Presets, automation and mapped controllers change "sub_octave" behind the panel's back, the last of these on
// the audio thread; the button catches up on the message thread within one tick.
TEST_F (MacroSectionTests, OctaveButtonFollowsChangesMadeElsewhere)
{
    // Finding the button by "-1" relies on the fixture starting with sub_octave at 0.
    auto* octave = ui_test::findButton (*ui_test::findFirst<MacroSection> (*editor), "-1");
    ASSERT_NE (octave, nullptr);

    const auto shows = [octave] (const char* text) {
        return ui_test::waitUntil ([octave, text] { return octave->getButtonText() == text; });
    };
    setParam ("sub_octave", 1.0f);
    shows ("-2");
    EXPECT_EQ (octave->getButtonText(), "-2");

    // Stands in for the audio thread: the change is made off the message thread.
    std::thread audioThread ([this] { setParam ("sub_octave", 0.0f); });
    audioThread.join();
    // Right after the join, nothing has run on the message thread yet, so the button must still
    // show the old octave.
    EXPECT_EQ (octave->getButtonText(), "-2") << "nothing touched the button off the message thread";
    shows ("-1");
    EXPECT_EQ (octave->getButtonText(), "-1");

    // A preset load, through the processor's own path.
    juce::MemoryBlock state;
    setParam ("sub_octave", 1.0f);
    // The saved state holds sub_octave at 1, so restoring it must bring "-2" back after the
    // parameter was set to 0.
    processor.getStateInformation (state);
    setParam ("sub_octave", 0.0f);
    shows ("-1");
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    shows ("-2");
    EXPECT_EQ (octave->getButtonText(), "-2");
}

TEST_F (MacroSectionTests, NonFiniteSubOctaveShowsOneOctaveDown)
{
    auto& desktop = showOnDesktop();
    auto* octave = ui_test::findButton (*ui_test::findFirst<MacroSection> (*editor), "-1");
    ASSERT_NE (octave, nullptr);
    // The raw atomic is written without notifying any listener, so the panel has to notice the
    // change without a callback.
    auto* raw = processor.apvts.getRawParameterValue ("sub_octave");

    for (const float value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 3.0e9f })
    {
        SCOPED_TRACE (value);
        // Showing "-2" first makes sure it is the bad value that turns the text back to "-1".
        raw->store (1.0f);
        ui_test::waitUntil ([octave] { return octave->getButtonText() == "-2"; });
        raw->store (value);
        ui_test::waitUntil ([octave] { return octave->getButtonText() == "-1"; });
        EXPECT_EQ (octave->getButtonText(), "-1");
    }
    // After the bad values, a click still writes a proper 1 and shows "-2".
    desktop.click (*octave);
    EXPECT_EQ (param ("sub_octave"), 1.0f);
    EXPECT_EQ (octave->getButtonText(), "-2");
}

TEST_F (MacroSectionTests, NaNAutomationLeavesThePanelDrawable)
{
    // With the editor closed, this panel is the only one listening while every parameter is set to
    // NaN.
    closeEditor();
    MacroSection panel (processor);
    panel.setBounds (0, 0, 247, 308);
    ASSERT_TRUE (ui_test::automateEveryParameterToNaN (processor)) << "the message thread never came to rest";
    ui_test::waitForTimers();

    for (auto* slider : ui_test::childrenOf<juce::Slider> (panel))
        EXPECT_TRUE (std::isfinite (slider->getValue())) << slider->getBounds().toString();
    EXPECT_NE (ui_test::findButton (panel, "-1"), nullptr);
    // Only drawing is exercised; the test fails if painting throws or crashes.
    ui_test::snapshot (panel);
}

// Whatever a panel registers on the processor must go with it: after many editors have come and gone, changes
// to every parameter, from the message thread and from another thread, reach nothing that has been destroyed.
TEST_F (MacroSectionTests, EditorsOpenedAndClosedLeaveNothingRegistered)
{
    // Fifty open and close cycles. Posted messages are delivered while each editor is alive, so
    // none of them are left over when it is gone.
    for (int i = 0; i < 50; ++i)
    {
        openEditor();
        ui_test::deliverPostedMessages();
        closeEditor();
    }

    auto& parameters = processor.getParameters();
    // Every parameter changes once from the message thread and once from another thread, reaching
    // anything a destroyed editor left registered.
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (0.25f);
    std::thread audioThread ([&parameters] {
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (0.75f);
    });
    audioThread.join();
    ui_test::waitForTimers();

    openEditor();
    // The fresh editor's button must come to agree with whatever value sub_octave ended up with.
    ui_test::waitUntil ([this] {
        return (ui_test::findButton (*ui_test::findFirst<MacroSection> (*editor), "-2") != nullptr)
            == (param ("sub_octave") >= 1.0f);
    });
    EXPECT_EQ (ui_test::findButton (*ui_test::findFirst<MacroSection> (*editor), "-2") != nullptr,
               param ("sub_octave") >= 1.0f);
}
