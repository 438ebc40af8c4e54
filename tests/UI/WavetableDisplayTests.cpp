// The wave scanner: its approximations and names, what it hides and shows, its readout and its table menu.
#include "PanelProbe.h"

#include "UI/WavetableDisplay.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int W = 718;
constexpr int H = 310;

// Builds a single click's mouse-up at a point in the component's own coordinates, with the
// mouse-down at that same point. Handing it straight to mouseUp reaches the display's click
// handling even for a display that was never put in a window.
juce::MouseEvent mouseUpAt (juce::Component& component, juce::Point<int> where)
{
    // One timestamp serves as both the event's time and its mouse-down time, so the event carries
    // no time held down.
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), where.toFloat(), {}, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, where.toFloat(), now, 1, false };
}

// The open menu's window, if any: the framework names it "menu".
juce::Component* openMenuWindow()
{
    // Menus are top-level windows on the desktop, so the editor's own tree never holds them. The
    // desktop's list is searched for one named "menu" that is showing.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}

using ui_test::openMenus;

// After dismissing, this waits until the count of open menus reaches zero, so a later check starts
// with no menu left over from this one.
void closeMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    ui_test::waitUntil ([] { return openMenus() == 0; });
}

// Pixel by pixel over the area alone, ending at the first difference; an empty area compares
// equal.
bool sameImages (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Above the mix fader, which moves with osc_mix.
const juce::Rectangle<int> SCREEN { 0, 0, W, H - 44 };
} // namespace

// Names repeat every nine tables: 10 is SAW and 17 is NOISE. Both negative indices name SINE, like
// 0.
TEST (WavetableDisplayShapes, NamesFollowTheRemainderByNine)
{
    struct Case { int table; const char* name; };
    for (const auto& c : { Case { 0, "SINE" }, Case { 4, "FORMANT A" }, Case { 8, "NOISE" }, Case { 9, "SINE" }, Case { 10, "SAW" },
                           Case { 17, "NOISE" }, Case { 63, "SINE" }, Case { -1, "SINE" }, Case { -10, "SINE" } })
        EXPECT_EQ (WavetableDisplay::tableName (c.table), c.name) << c.table;
}

// A frame of zero samples is empty. At 64 samples index i lies at phase i/64, so index 16 is a
// quarter cycle.
TEST (WavetableDisplayShapes, FramesFollowTheirFormulaRows)
{
    EXPECT_TRUE (WavetableDisplay::generateWave (0, 0.5f, 0).empty());

    struct Case { int table; float morph; int index; float expected; };
    // Square at index 1: phase 1/64 = 0.015625, which is 0.3125 of a 0.05 ramp. The spectral row
    // at a quarter cycle gives odd partials weighted 1/k with alternating signs, halved: about
    // 0.362.
    const Case cases[] = {
        { 0, 0.0f, 16, 1.0f },                // sine peak at a quarter cycle
        { 1, 0.0f, 0, -1.0f },                // saw starts at -1
        { 2, 0.0f, 16, 1.0f }, { 2, 0.0f, 48, -1.0f }, { 2, 0.0f, 1, 0.3125f }, // square with its 0.05 ramps
        { 2, 1.0f, 16, -1.0f },               // at full morph the duty falls to 0.15
        { 3, 0.0f, 16, 0.5f * (1.0f - 1.0f / 3 + 1.0f / 5 - 1.0f / 7) },
        { 8, 0.0f, 16, 1.0f },                // noise row at morph 0 is a plain sine
        { 0, 1.0f, 16, 0.75f },               // 1 + 0.5 sin(pi) + 0.25 sin(3pi/2) + 0.1 sin(2pi)
    };
    for (const auto& c : cases)
        EXPECT_NEAR (WavetableDisplay::generateWave (c.table, c.morph, 64)[static_cast<size_t> (c.index)], c.expected, 1.0e-5f)
            << "table " << c.table << " morph " << c.morph << " sample " << c.index;

    // Every sample stays within [-1, 1] across 23 table indices, negatives and out-of-range ones
    // included, and across three morphs.
    for (int table = -3; table < 20; ++table)
        for (float morph : { 0.0f, 0.37f, 1.0f })
            for (float v : WavetableDisplay::generateWave (table, morph, 64))
                ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << table;

    // Pairs share their formula; other tables and negative indices take the noise row.
    for (auto [a, b] : { std::pair { 4, 5 }, std::pair { 6, 7 }, std::pair { 9, 0 }, std::pair { 17, 8 }, std::pair { -2, 8 } })
        EXPECT_EQ (WavetableDisplay::generateWave (a, 0.6f, 64), WavetableDisplay::generateWave (b, 0.6f, 64)) << a << " and " << b;
    // 4 and 6 differ, so the pairs are not all one shared formula.
    EXPECT_NE (WavetableDisplay::generateWave (4, 0.6f, 64), WavetableDisplay::generateWave (6, 0.6f, 64));
}

// Whatever the cache held before, of any size and frame length, it ends with 12 frames of 64
// samples each. Frame k is drawn at morph k/11; for example, cache[5] is at 5/11.
TEST (WavetableDisplayShapes, CacheHoldsTwelveFramesFromFrontToBack)
{
    for (size_t before : { 0u, 3u, 20u })
    {
        WavetableDisplay::Frames cache (before, std::vector<float> (5, 9.0f));
        WavetableDisplay::rebuildCache (3, cache);
        ASSERT_EQ (cache.size(), 12u);
        for (const auto& frame : cache)
            EXPECT_EQ (frame.size(), 64u);
        EXPECT_EQ (cache.front(), WavetableDisplay::generateWave (3, 0.0f, 64));
        EXPECT_EQ (cache[5], WavetableDisplay::generateWave (3, 5.0f / 11.0f, 64));
        EXPECT_EQ (cache.back(), WavetableDisplay::generateWave (3, 1.0f, 64));
    }
}

// The display is found inside the editor the fixture builds, not built alone.
class WavetableDisplayTests : public EditorFixture
{
protected:
    WavetableDisplay& display()
    {
        auto* found = ui_test::findFirst<WavetableDisplay> (*editor);
        EXPECT_NE (found, nullptr);
        return *found;
    }

    juce::Image displayImage() { return ui_test::snapshot (display()); }

    // Panel points shift by the display's position, (562, 56). The left badge at (50, 27) becomes
    // (612, 83) in the editor.
    juce::Point<int> inEditor (juce::Point<int> panelPoint) { return panelPoint + display().getPosition(); }
};

TEST_F (WavetableDisplayTests, MixControlsAreBoundPlacedAndNotLearnable)
{
    auto* fader = ui_test::findFirst<juce::Slider> (display());
    auto* mode = ui_test::findFirst<juce::ComboBox> (display());
    ASSERT_NE (fader, nullptr);
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (display().getBounds(), juce::Rectangle<int> (562, 56, W, H));
    EXPECT_EQ (fader->getBounds(), juce::Rectangle<int> (40, 270, 542, 12));
    EXPECT_EQ (mode->getBounds(), juce::Rectangle<int> (592, 270, 118, 16));
    EXPECT_TRUE (fader->getComponentID().isEmpty());
    EXPECT_TRUE (mode->getComponentID().isEmpty());

    ASSERT_EQ (mode->getNumItems(), 4);
    EXPECT_EQ (mode->getItemText (3), "FM");
    // The mode box's item IDs are the parameter value plus one: value 2 selects ID 3.
    setParam ("osc_mix_mode", 2.0f);
    setParam ("osc_mix", 0.25f);
    EXPECT_EQ (mode->getSelectedId(), 3);
    EXPECT_DOUBLE_EQ (fader->getValue(), 0.25);
}

TEST_F (WavetableDisplayTests, UserTablesAndFamilyPairsDrawLikeTheirBuiltInRow)
{
    // With the mix at 0 oscillator two is not drawn, so only osc1_table shapes each image.
    setParam ("osc_mix", 0.0f);
    // User tables match badge and all; the pairs differ only in their badge's name.
    const juce::Rectangle<int> belowBadges { 0, 36, W, H - 80 };
    struct Case { float table, lookalike; juce::Rectangle<int> area; };
    for (const auto& c : { Case { 9, 0, SCREEN }, Case { 17, 8, SCREEN }, Case { 5, 4, belowBadges }, Case { 7, 6, belowBadges } })
    {
        setParam ("osc1_table", c.table);
        const auto shown = displayImage();
        setParam ("osc1_table", c.lookalike);
        EXPECT_TRUE (sameImages (shown, displayImage(), c.area)) << c.table << " against " << c.lookalike;
    }
    // SAW and SINE must differ, so the matches above cannot come from images that never change.
    setParam ("osc1_table", 1.0f);
    const auto saw = displayImage();
    setParam ("osc1_table", 0.0f);
    EXPECT_FALSE (sameImages (saw, displayImage(), SCREEN));
}

TEST_F (WavetableDisplayTests, MixAtOnePercentHidesOscillatorTwoButItsBadgeStillOpensItsMenu)
{
    setParam ("osc2_table", 3.0f);
    setParam ("osc_mix", 0.0f);
    const auto none = displayImage();
    setParam ("osc_mix", 0.01f);
    const auto onePercent = displayImage();
    // 1% draws exactly as 0% does, and 2% does not, so the cut lies between them.
    EXPECT_TRUE (sameImages (none, onePercent, SCREEN));
    setParam ("osc_mix", 0.02f);
    EXPECT_FALSE (sameImages (none, displayImage(), SCREEN));

    setParam ("osc_mix", 0.01f);
    auto& desktop = showOnDesktop();
    ui_test::waitForTimers();
    // Near the right edge of the badge row, where oscillator two's badge lies.
    desktop.click (inEditor ({ W - 60, 27 }));
    auto* menu = openMenuWindow();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (openMenus(), 1);
    // Oscillator 2's menu drops from its badge at the right.
    EXPECT_GT (menu->getScreenX(), display().localPointToGlobal (juce::Point<int> (W / 2, 0)).x);
    closeMenus();
    EXPECT_EQ (param ("osc2_table"), 3.0f) << "a dismissed menu changes nothing";
}

TEST_F (WavetableDisplayTests, ChoosingNoiseInTheMenuWritesEight)
{
    auto& desktop = showOnDesktop();
    desktop.click (inEditor ({ 50, 27 }));
    auto* menu = openMenuWindow();
    ASSERT_NE (menu, nullptr);

    // The nine built-in tables, none ticked.
    const juce::StringArray expected { "SINE", "SAW", "SQUARE", "SPECTRAL", "FORMANT A", "FORMANT E", "BASS 01", "BASS 02", "NOISE" };
    int index = 0;
    // The table menu's items are checked from a freshly built menu. The clicked window only proves
    // that one opened.
    const auto tableMenu = WavetableDisplay::createTableMenu();
    for (juce::PopupMenu::MenuItemIterator it (tableMenu); it.next(); ++index)
    {
        const auto& item = it.getItem();
        EXPECT_EQ (item.itemID, index + 1);
        EXPECT_EQ (item.text, expected[index]);
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
    }
    EXPECT_EQ (index, 9);
    closeMenus();

    // The menu's item IDs are the value plus one: ID 9 writes 8 and ID 2 writes 1. ID 0, as a
    // dismissed menu returns, leaves 1 in place.
    display().chooseTable (false, 9);
    EXPECT_EQ (param ("osc2_table"), 8.0f);
    display().chooseTable (true, 2);
    EXPECT_EQ (param ("osc1_table"), 1.0f);
    display().chooseTable (true, 0);
    EXPECT_EQ (param ("osc1_table"), 1.0f);
}

TEST_F (WavetableDisplayTests, AClickBeforeTheFirstPaintOpensNoMenu)
{
    // Never painted and never shown, so the first click opens no menu. The snapshot paints the
    // display once, after which the badge click opens one.
    WavetableDisplay alone (processor);
    alone.setBounds (0, 0, W, H);
    alone.mouseUp (mouseUpAt (alone, { 50, 27 }));
    EXPECT_EQ (openMenus(), 0);

    ui_test::snapshot (alone);
    alone.mouseUp (mouseUpAt (alone, { 50, 27 }));
    EXPECT_EQ (openMenus(), 1);
    alone.mouseUp (mouseUpAt (alone, { 200, 27 })); // between the badges: nothing more
    EXPECT_EQ (openMenus(), 1);
    closeMenus();
}

TEST_F (WavetableDisplayTests, AMenuOpenWhenTheEditorClosesGoesWithIt)
{
    auto& desktop = showOnDesktop();
    desktop.click (inEditor ({ 50, 27 }));
    ASSERT_EQ (openMenus(), 1);
    // Closing the editor closes its menu with it, and nothing was chosen, so osc1_table stays 0.
    closeEditor();
    ui_test::waitUntil ([] { return openMenus() == 0; });
    EXPECT_EQ (openMenus(), 0);
    EXPECT_EQ (param ("osc1_table"), 0.0f);
}

TEST_F (WavetableDisplayTests, ReadoutFollowsOscillatorOneAndScanAnimatesIt)
{
    setParam ("osc2_position", 0.9f);
    setParam ("osc1_position", 0.5f);
    // Oscillator two's 0.9 does not show. Oscillator one's 0.5 × 255 = 127.5 reads as 127.
    ui_test::waitUntil ([this] { return display().readoutText() == "POS 127/255"; });
    EXPECT_EQ (display().readoutText(), "POS 127/255");

    // In Scan the position is a speed; at 0 the frame stands where it was.
    setParam ("osc1_wt_mode", 2.0f);
    setParam ("osc1_position", 0.0f);
    ui_test::waitUntil ([this] { return display().readoutText() == "SCAN  127/255"; });
    EXPECT_EQ (display().readoutText(), "SCAN  127/255");
    ui_test::waitForTimers (4);
    EXPECT_EQ (display().readoutText(), "SCAN  127/255");

    setParam ("osc1_position", 1.0f);
    juce::StringArray seen;
    // At full speed each of 12 timer rounds must read a frame from 0 to 254. More than three
    // distinct readings show that it moves.
    for (int i = 0; i < 12; ++i)
    {
        ui_test::waitForTimers();
        const auto text = display().readoutText();
        ASSERT_TRUE (text.startsWith ("SCAN  ")) << text;
        const int value = text.fromFirstOccurrenceOf ("  ", false, false).getIntValue();
        EXPECT_TRUE (value >= 0 && value <= 254) << text;
        seen.addIfNotAlreadyThere (text);
    }
    EXPECT_GT (seen.size(), 3);
}

// The display keeps what it drew for each highlighted frame; coming back to a frame, or to a table or mix after
// another, must show what a display that kept nothing draws.
TEST_F (WavetableDisplayTests, KeptWaterfallsFollowTableMixAndFrame)
{
    WavetableDisplay kept (processor);
    kept.setBounds (0, 0, W, H);
    const auto fresh = [this] {
        WavetableDisplay nothingKept (processor);
        nothingKept.setBounds (0, 0, W, H);
        ui_test::waitForTimers();
        return ui_test::snapshot (nothingKept);
    };

    // SINE and BASS 01 rise to the same top, so only the table itself tells their waterfalls apart.
    struct Step { float table1, position1, position2, mix; };
    // Steps 0 and 2 match, as do 3 and 4 apart from the mix, and step 7 returns to step 0. Each
    // step comes back to a table, frame or mix the kept display drew before.
    const Step steps[] { { 0, 0.0f, 1.0f, 0.7f }, { 0, 0.5f, 0.2f, 0.7f }, { 0, 0.0f, 1.0f, 0.7f },
                         { 6, 0.0f, 1.0f, 0.7f }, { 6, 0.0f, 1.0f, 0.4f }, { 6, 0.5f, 0.2f, 0.4f },
                         { 0, 0.5f, 0.2f, 0.4f }, { 0, 0.0f, 1.0f, 0.7f } };
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        setParam ("osc1_table", steps[i].table1);
        setParam ("osc1_position", steps[i].position1);
        setParam ("osc2_position", steps[i].position2);
        setParam ("osc_mix", steps[i].mix);
        // Built after the parameters are set, and painted once the timers have run, so it has
        // nothing kept from earlier steps.
        const auto expected = fresh();
        EXPECT_TRUE (sameImages (expected, ui_test::snapshot (kept), { 0, 0, W, H })) << "step " << i;
    }
}

TEST_F (WavetableDisplayTests, NonFiniteValuesDrawAsTheirDefaults)
{
    WavetableDisplay alone (processor);
    alone.setBounds (0, 0, W, H);
    // The reference shows the fixture's values with oscillator two hidden.
    setParam ("osc_mix", 0.0f);
    ui_test::waitForTimers();
    const auto reference = ui_test::snapshot (alone);

    // Storing straight into the raw values skips the parameters' ranges, so NaN and infinity reach
    // the display as they are.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    for (const char* id : { "osc1_table", "osc1_position", "osc2_table", "osc2_position", "osc_mix" })
        processor.apvts.getRawParameterValue (id)->store (nan);
    processor.apvts.getRawParameterValue ("osc1_wt_mode")->store (std::numeric_limits<float>::infinity());
    ui_test::waitForTimers();
    // NaN in osc1_position reads as frame 0, and the infinite mode reads as POS rather than SCAN.
    EXPECT_EQ (alone.readoutText(), "POS 0/255");
    EXPECT_TRUE (sameImages (reference, ui_test::snapshot (alone), { 0, 0, W, H }));
}

TEST_F (WavetableDisplayTests, Snapshots)
{
    setParam ("osc1_table", 3.0f);
    setParam ("osc1_position", 0.4f);
    setParam ("osc2_table", 4.0f);
    setParam ("osc2_position", 0.8f);
    setParam ("osc_mix", 0.7f);
    ui_test::waitForTimers();
    const auto image = snapshot();
    ui_test::writePng (image.getClippedImage (display().getBounds()), "wavetable-spectral-formant.png");
    ui_test::writePng (image, "wavetable-editor.png");

    // Oscillator two hidden and oscillator one at its front sine frame, so the highlighted line is
    // a plain sine.
    setParam ("osc_mix", 0.0f);
    setParam ("osc1_table", 0.0f);
    setParam ("osc1_position", 0.0f);
    ui_test::waitForTimers();
    const auto sine = snapshot().getClippedImage (display().getBounds());
    ui_test::writePng (sine, "wavetable-sine-front.png");

    // The highlighted front sine peaks a quarter of the way along: x = 10 + 544 x 16/63, at 2 x 0.36 x 189
    // above its base line at y = 262. Find the pixel nearest the accent in that column.
    const juce::Colour c1 { 0xFFF5A623 };
    // Sum of the red, green and blue differences, at most 765, so a start of 1000 exceeds any real
    // pixel.
    auto distance = [&] (juce::Colour c) { return std::abs (c.getRed() - c1.getRed()) + std::abs (c.getGreen() - c1.getGreen()) + std::abs (c.getBlue() - c1.getBlue()); };
    int bestY = -1, bestDistance = 1000;
    // 10 + 544 × 16/63 ≈ 148.2 gives column 148, and 262 − 2 × 0.36 × 189 ≈ 125.9 gives the
    // expected row, 126.
    for (int y = 30; y < 262; ++y)
        if (const int d = distance (sine.getPixelAt (148, y)); d < bestDistance)
            bestDistance = d, bestY = y;
    EXPECT_NEAR (bestY, 126, 2);
    EXPECT_LT (bestDistance, 90); // anti-aliased 1.5-pixel line at 0.95

    // On a display at twice the scale the same line lies at twice the coordinates, drawn at full resolution.
    const auto doubled = display().createComponentSnapshot (display().getLocalBounds(), true, 2.0f);
    ASSERT_EQ (doubled.getWidth(), 2 * W);
    bestDistance = 1000;
    for (int y = 60; y < 524; ++y)
        if (const int d = distance (doubled.getPixelAt (296, y)); d < bestDistance)
            bestDistance = d, bestY = y;
    EXPECT_NEAR (bestY, 252, 3);
    EXPECT_LT (bestDistance, 60);
}
