/*
 * Checks the modulation matrix panel against the processor in four ways: the layout of its twelve
 * rows, the two-way link between a destination menu and its parameter, being shown and hidden by
 * the editor's MATRIX button while the scanner's mix row stays usable, and NaN automation. Each
 * row adds, in order, a number label, an enable switch, a source menu, a destination menu and a
 * depth fader. The tests rely on childrenOf returning controls in the order the panel added them,
 * so index r (or 2r and 2r+1 for menus) addresses row r.
 */
#include "PanelProbe.h"

#include "UI/EditorLayout.h"
#include "UI/ModMatrixSection.h"
#include "UI/WavetableDisplay.h"

using ModMatrixSectionTests = EditorFixture;

namespace
{
// Row is zero-based: row 2 picks combo index 5, which is the destination menu the next test drives
// through mod3_dest; an index past the last menu throws from at().
juce::ComboBox& destMenuOfRow (juce::Component& panel, int row)
{
    auto menus = ui_test::childrenOf<juce::ComboBox> (panel);
    return *menus.at (static_cast<size_t> (row * 2 + 1)); // each row adds its source menu, then its destination menu
}
} // namespace

TEST_F (ModMatrixSectionTests, RowsFollowThePanelSize)
{
    ModMatrixSection panel (processor);
    panel.setBounds (0, 0, 400, 300);

    const auto menus = ui_test::childrenOf<juce::ComboBox> (panel);
    const auto faders = ui_test::childrenOf<juce::Slider> (panel);
    const auto switches = ui_test::childrenOf<juce::ToggleButton> (panel);
    const auto numbers = ui_test::childrenOf<juce::Label> (panel);
    ASSERT_EQ (menus.size(), 24u);
    ASSERT_EQ (faders.size(), 12u);
    ASSERT_EQ (switches.size(), 12u);
    ASSERT_EQ (numbers.size(), 12u);

    for (size_t r = 0; r < 12; ++r)
    {
        SCOPED_TRACE (r);
        // Rows start at y 19 with a pitch of 23 and a height of 21, so row 11 sits at 272 and ends
        // at 293, inside the 300-pixel panel.
        const int y = 19 + static_cast<int> (r) * 23;
        // Each column begins 4 pixels after the previous one: 4+20+4 gives 28, 28+16+4 gives 48,
        // 48+147+4 gives 199, 199+147+4 gives 350, and the 50-wide fader ends exactly at the
        // 400-pixel width.
        EXPECT_EQ (numbers[r]->getBounds(), juce::Rectangle<int> (4, y, 20, 21));
        EXPECT_EQ (numbers[r]->getText(), juce::String::formatted ("%02d", static_cast<int> (r) + 1));
        EXPECT_EQ (switches[r]->getBounds(), juce::Rectangle<int> (28, y, 16, 21));
        EXPECT_EQ (menus[2 * r]->getBounds(), juce::Rectangle<int> (48, y, 147, 21));
        EXPECT_EQ (menus[2 * r + 1]->getBounds(), juce::Rectangle<int> (199, y, 147, 21));
        EXPECT_EQ (faders[r]->getBounds(), juce::Rectangle<int> (350, y, 50, 21));
    }
    // Only the first row's two menus have their item counts checked.
    EXPECT_EQ (menus[0]->getNumItems(), 15);
    EXPECT_EQ (menus[1]->getNumItems(), 19);

    // Where the editor shows it, every row still fits inside the panel.
    panel.setBounds (EditorLayout::matrixPanel());
    for (auto* child : panel.getChildren())
        EXPECT_TRUE (panel.getLocalBounds().contains (child->getBounds())) << child->getBounds().toString();
    EXPECT_EQ (faders.back()->getRight(), 718);
}

TEST_F (ModMatrixSectionTests, DestinationMenuAndParameterFollowEachOther)
{
    ModMatrixSection panel (processor);
    auto& menu = destMenuOfRow (panel, 2);

    // Rows are one-based in parameter IDs, so row index 2 is mod3; the menu updates through the
    // attachment, not at once, hence the wait.
    setParam ("mod3_dest", 10.0f);
    ui_test::waitUntil ([&menu] { return menu.getText() == "FILTER CUTOFF"; });
    EXPECT_EQ (menu.getText(), "FILTER CUTOFF");

    // Item IDs are one more than the index in DST_NAMES, and the parameter takes the index, so
    // picking AMP must store 18; mod2_dest is checked to prove the neighbouring row was not
    // touched.
    ui_test::choose (menu, ModMatrixSection::DST_NAMES.indexOf ("AMP") + 1);
    EXPECT_EQ (param ("mod3_dest"), 18.0f);
    EXPECT_EQ (param ("mod2_dest"), 0.0f);
}

TEST_F (ModMatrixSectionTests, ShownByTheMatrixSwitchOverTheScannerAndBack)
{
    auto& desktop = showOnDesktop();
    auto* panel = ui_test::findFirst<ModMatrixSection> (*editor);
    ASSERT_NE (panel, nullptr);
    // The panel exists in the editor from the start but is hidden until MATRIX is clicked.
    EXPECT_FALSE (panel->isVisible());

    // Row 1 is filled and enabled and row 4 gets a destination so the snapshot shows populated
    // rows, not only defaults.
    setParam ("mod1_enabled", 1.0f);
    setParam ("mod1_source", 3.0f);
    setParam ("mod1_dest", 10.0f);
    setParam ("mod1_depth", 0.5f);
    setParam ("mod4_dest", 18.0f);
    desktop.click (button ("MATRIX"));
    ui_test::waitUntil ([panel] { return panel->isShowing(); });
    // Timer-driven repaints must run before the snapshot, or the pixel probes could read a stale
    // picture.
    ui_test::waitForTimers();
    ASSERT_TRUE (panel->isShowing());
    EXPECT_EQ (ui_test::boundsIn (*editor, *panel), EditorLayout::matrixPanel());

    const auto image = snapshot();
    ui_test::writePng (image, "matrix-shown.png");
    const auto origin = EditorLayout::matrixPanel().getPosition();
    // Three probes near the panel's top-left, just inside its left edge and on the edge itself;
    // near() compares with a tolerance, not exactly.
    EXPECT_TRUE (ui_test::near (ui_test::pixel (image, origin.x + 10, origin.y + 6), juce::Colour (0xFF4A5070)));
    EXPECT_TRUE (ui_test::near (ui_test::pixel (image, origin.x + 2, origin.y + 150), juce::Colour (0xFF0A0B10)));
    EXPECT_TRUE (ui_test::near (ui_test::pixel (image, origin.x, origin.y + 150), juce::Colour (0xFF1C2030)));
    EXPECT_TRUE (ui_test::componentIds (*panel).isEmpty()) << "matrix controls are not learnable";

    // The scanner's mix row stays below the matrix, in view and in use.
    auto* scanner = ui_test::findFirst<WavetableDisplay> (*editor);
    ASSERT_NE (scanner, nullptr);
    auto* mix = ui_test::findFirst<juce::Slider> (*scanner);
    auto* mode = ui_test::findFirst<juce::ComboBox> (*scanner);
    ASSERT_NE (mix, nullptr);
    ASSERT_NE (mode, nullptr);
    // Each of these must be showing and must lie outside the matrix rectangle, or the matrix would
    // cover them.
    for (auto* control : std::initializer_list<juce::Component*> { mix, mode, &button ("MATRIX") })
    {
        EXPECT_TRUE (control->isShowing());
        EXPECT_FALSE (ui_test::boundsIn (*editor, *control).intersects (EditorLayout::matrixPanel()));
    }
    const auto mixBounds = ui_test::boundsIn (*editor, *mix);
    // A click a tenth of the way along the mix fader should set it low, which only happens if the
    // fader still receives mouse input.
    desktop.click ({ mixBounds.getX() + mixBounds.getWidth() / 10, mixBounds.getCentreY() });
    EXPECT_LT (param ("osc_mix"), 0.3f) << "a click on the mix fader moves it while the matrix is shown";

    // A second click on MATRIX hides the panel and leaves the scanner showing.
    desktop.click (button ("MATRIX"));
    EXPECT_FALSE (panel->isVisible());
    EXPECT_TRUE (scanner->isShowing());
}

TEST_F (ModMatrixSectionTests, NaNAutomationLeavesTheRowsDrawable)
{
    // With the editor closed, the lone panel is the only UI left listening to the parameters.
    closeEditor();
    ModMatrixSection panel (processor);
    panel.setBounds (0, 0, 400, 300);
    // Fails when posted messages never stop; the watchdog in drainMessages ends the process if one
    // dispatch never returns.
    ASSERT_TRUE (ui_test::automateEveryParameterToNaN (processor)) << "the message thread never came to rest";

    // NaN must land on the lowest value: faders at 0 and every menu on its first item.
    for (auto* fader : ui_test::childrenOf<juce::Slider> (panel))
        EXPECT_EQ (fader->getValue(), 0.0);
    for (auto* menu : ui_test::childrenOf<juce::ComboBox> (panel))
        EXPECT_EQ (menu->getSelectedItemIndex(), 0);
    // The result is not inspected; the snapshot only has to paint without failing.
    ui_test::snapshot (panel);
}
