/*
 * Checks the filter panel's drawing and controls. The free tests call the static helpers directly:
 * cutoffPosition and cutoffMarkerX map a cutoff onto the display, responseCurve draws each filter
 * type's curve as points, and routeIndex reads the route. The fixture tests open a full editor to
 * check route highlighting, clicks, the type menu and snapshots. The FilterSectionAlone tests
 * render the panel on its own from a fresh processor given raw parameter values.
 */
#include "UI/PanelTestSupport.h"

#include "Engine/Filter.h"
#include "UI/EditorLayout.h"
#include "UI/FilterSection.h"

#include <cmath>

namespace
{
using panel_test::infinity;
using panel_test::notANumber;

const juce::Colour AMBER { 0xFFCC3800 };
// Every curve check measures against this rectangle, so it must match the one the panel draws
// into.
const juce::Rectangle<float> display = EditorLayout::filterDisplay (EditorLayout::filterPanel().getWidth()).toFloat();
constexpr float passLevel = 45.0f; // a quarter of the 64-pixel display below its top at y 29
// The t spacing between curve points: point 48 sits at 48/64 = 0.75, and two points away is 2/64 =
// 0.03125.
constexpr float step = 1.0f / 64.0f;

// The cutoff that puts n exactly on point 48 (t = 0.75), so the points around it sit at known distances.
const float cutoffOnPoint48 = 20.0f * std::pow (10.0f, 2.25f);

// Wraps responseCurve, which takes the type as a plain int so that out-of-range types can also be
// tested.
FilterSection::CurvePoints curve (FilterType type, float cutoff, float res)
{
    return FilterSection::responseCurve (static_cast<int> (type), cutoff, res, display);
}

// 0 at the display's left edge and 1 at its right edge.
float tOf (juce::Point<float> p) { return (p.x - display.getX()) / display.getWidth(); }

// The t of the first point that lies on the bottom edge, and of the one before it.
std::pair<float, float> bottomReachedBetween (const FilterSection::CurvePoints& points)
{
    // Starts at 1 so that every hit has a point before it.
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].y >= display.getBottom())
            return { tOf (points[i - 1]), tOf (points[i]) };
    // The value 2 lies outside 0..1, so a curve that never reaches the bottom fails the caller's
    // before < expected check.
    return { 2.0f, 2.0f };
}
} // namespace

TEST (FilterDisplay, CutoffMarkerSpansThreeDecades)
{
    // Three decades from 20 Hz give log10(5000 / 20) / 3 = 2.398 / 3 ≈ 0.7993.
    EXPECT_NEAR (FilterSection::cutoffPosition (5000.0f), 0.7993f, 1.0e-4f);

    // Both ends are clamped. 20 Hz and below land on 10, and 20 kHz and above land on 280. NaN and
    // -infinity take the low end, and +infinity the high end.
    const struct { float cutoff; int x; } cases[] {
        { 5000.0f, 225 }, { 20.0f, 10 }, { 5.0f, 10 }, { -3.0f, 10 }, { 20000.0f, 280 },
        { 1.0e9f, 280 }, { notANumber, 10 }, { -infinity, 10 }, { infinity, 280 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (FilterSection::cutoffMarkerX (c.cutoff, display), c.x) << c.cutoff;
}

TEST (FilterDisplay, LowPassIsFlatToTheCutoffThenFallsToTheBottom)
{
    // LP24 reaches the bottom at a smaller t than LP12 because it falls faster.
    const struct { FilterType type; float reachesBottomAt; } cases[] { { FilterType::LP24, 0.893f }, { FilterType::LP12, 0.987f } };
    for (const auto& c : cases)
    {
        // Every point left of the cutoff position (0.7993 for 5000 Hz) must sit exactly on the
        // pass level.
        const auto points = curve (c.type, 5000.0f, 0.0f);
        for (const auto& p : points)
            if (tOf (p) < 0.7993f)
                EXPECT_FLOAT_EQ (p.y, passLevel) << static_cast<int> (c.type) << " t " << tOf (p);

        const auto [before, at] = bottomReachedBetween (points);
        EXPECT_LT (before, c.reachesBottomAt);
        EXPECT_GE (at, c.reachesBottomAt);
        // The first point at the bottom must be the one right after the expected t, not somewhere
        // further along.
        EXPECT_LE (at - c.reachesBottomAt, step);
    }
}

TEST (FilterDisplay, ResonanceBumpPeaksAtTheCutoffAndIsClippedAtTheTop)
{
    for (const auto type : { FilterType::LP12, FilterType::LP24, FilterType::HP12, FilterType::HP24 })
    {
        const auto plain = curve (type, cutoffOnPoint48, 0.0f);
        const auto resonant = curve (type, cutoffOnPoint48, 1.0f);
        // Full resonance would push the peak above the display, so it is clipped to the top edge.
        EXPECT_FLOAT_EQ (resonant[48].y, display.getY()) << static_cast<int> (type);
        // 0.02 wide on each side: two points away (0.03125) it has gone.
        for (const size_t i : { 45u, 46u, 50u, 51u })
            EXPECT_FLOAT_EQ (resonant[i].y, plain[i].y) << static_cast<int> (type) << " point " << i;
        // Without resonance, no type rises above the pass level anywhere.
        for (const auto& p : plain)
            EXPECT_GE (p.y, passLevel) << static_cast<int> (type);
    }
}

TEST (FilterDisplay, BandPassTipLiesHalfTheResonanceAboveThePassLevel)
{
    for (const float res : { 0.0f, 0.25f, 0.5f })
    {
        const auto points = curve (FilterType::BP, cutoffOnPoint48, res);
        // Example: res 0.5 gives 45 − 0.5·64·0.5 = 29, which is exactly the display's top.
        EXPECT_NEAR (points[48].y, passLevel - 0.5f * 64.0f * res, 0.01f) << res;
        // Both neighbours fall away from the tip, so the curve comes to a peak instead of a
        // plateau.
        EXPECT_GT (points[46].y, points[47].y) << "no flat pass band, res " << res;
        EXPECT_GT (points[50].y, points[49].y) << "no flat pass band, res " << res;
    }
}

TEST (FilterDisplay, NotchDipsToTheBottomAndMeetsThePassLevelAtTheWindowEdges)
{
    for (const float res : { 0.0f, 1.0f })
    {
        const auto points = curve (FilterType::Notch, cutoffOnPoint48, res);
        // Resonance leaves the notch unchanged, so both res values expect the same V.
        EXPECT_FLOAT_EQ (points[48].y, display.getBottom());
        for (size_t i = 0; i < points.size(); ++i)
        {
            const float distance = std::abs (tOf (points[i]) - 0.75f);
            // The V slopes at 15 display-heights per unit of t. At distance 0.05 it has risen
            // 15·64·0.05 = 48 from the bottom at 93, reaching 45, which is exactly the pass level.
            const float expected = distance >= 0.05f ? passLevel : display.getBottom() - 15.0f * 64.0f * distance;
            EXPECT_NEAR (points[i].y, expected, 0.01f) << "point " << i << " res " << res;
            EXPECT_GE (points[i].y, passLevel) << "the dip never rises above the pass level";
        }
    }
}

TEST (FilterDisplay, CombAndFormantAreFlatWithoutResonance)
{
    for (const auto type : { FilterType::Comb, FilterType::Formant })
    {
        for (const auto& p : curve (type, 5000.0f, 0.0f))
            EXPECT_FLOAT_EQ (p.y, passLevel);
        const auto ripple = curve (type, 5000.0f, 1.0f);
        // Point 10 lies far from the cutoff, so this shows resonance ripples the whole curve and
        // does not just make a local bump.
        EXPECT_NE (ripple[10].y, passLevel);
    }
}

TEST (FilterDisplay, EveryPointStaysInsideTheDisplay)
{
    // Non-finite, negative and far out-of-range values all have to give points inside the area.
    const float cutoffs[] { notANumber, -infinity, infinity, -5.0f, 0.0f, 20.0f, 5000.0f, 20000.0f, 1.0e30f };
    const float resonances[] { notANumber, -infinity, infinity, -1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 7.0f };
    // The zero-width area checks that the curve stays finite when there is nothing to divide t by.
    const juce::Rectangle<float> areas[] { display, display.withWidth (0.0f) };
    for (const auto& area : areas)
        for (int type = -1; type <= 9; ++type)
            for (const float cutoff : cutoffs)
                for (const float res : resonances)
                {
                    for (const auto& p : FilterSection::responseCurve (type, cutoff, res, area))
                    {
                        ASSERT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));
                        ASSERT_TRUE (p.x >= area.getX() && p.x <= area.getRight() && p.y >= area.getY()
                                     && p.y <= area.getBottom())
                            << "type " << type << " cutoff " << cutoff << " res " << res << " at " << p.toString();
                    }
                    const int marker = FilterSection::cutoffMarkerX (cutoff, area);
                    ASSERT_TRUE (marker >= area.getX() && marker <= area.getRight());
                }
}

class FilterSectionTests : public EditorFixture
{
protected:
    FilterSection& panel() { return *ui_test::findFirst<FilterSection> (*editor); }

    juce::Button& routeButton (const juce::String& text) { return *ui_test::findButton (panel(), text); }

    juce::Image panelSnapshot() { return snapshot().getClippedImage (EditorLayout::filterPanel()); }

    // The button's fill beside its text, in the panel's snapshot.
    juce::Colour routeFill (const juce::Image& image, const juce::String& text)
    {
        const auto b = routeButton (text).getBounds();
        // Samples 3 pixels inside the left edge at the vertical centre, where the fill shows and
        // the text does not.
        return image.getPixelAt (b.getX() + 3, b.getCentreY());
    }
};

TEST_F (FilterSectionTests, OneRouteButtonIsHighlightedAndFollowsAutomationWithinOneTick)
{
    // Indexed by route: route 0 is "1+2", 1 is "1" and 2 is "2".
    const juce::String texts[] { "1+2", "1", "2" };
    // Starting and ending on 2 makes the last step a change back to a route that was already
    // shown.
    for (const int route : { 2, 0, 1, 2 })
    {
        panel_test::automate (processor, "filter_route", static_cast<float> (route));
        ui_test::waitForTimers();
        const auto image = panelSnapshot();
        for (int k = 0; k < 3; ++k)
        {
            const auto fill = routeFill (image, texts[k]);
            // A button counts as lit when its fill is nearer the amber than the unlit fill.
            const bool lit = panel_test::colourDistance (fill, AMBER) < panel_test::colourDistance (fill, juce::Colour (0xFF1A1D26));
            EXPECT_EQ (lit, k == route) << "route " << route << " button " << texts[k] << " " << fill.toString();
        }
        if (route == 2)
            ui_test::writePng (image, "filter-route-2.png");
    }
}

TEST_F (FilterSectionTests, RouteButtonClicksWriteTheRoute)
{
    auto& desktop = showOnDesktop();
    // "1" is clicked twice so that a second click leaves the route at 1 instead of toggling it
    // away.
    const struct { const char* text; float route; } clicks[] { { "2", 2.0f }, { "1", 1.0f }, { "1", 1.0f }, { "1+2", 0.0f } };
    for (const auto& c : clicks)
    {
        desktop.click (routeButton (c.text));
        EXPECT_EQ (param ("filter_route"), c.route) << c.text;
        EXPECT_FALSE (routeButton (c.text).getToggleState()) << "selector buttons do not toggle";
    }
}

TEST_F (FilterSectionTests, TypeMenuListsTheTypesAndWritesTheChoice)
{
    auto* box = ui_test::findFirst<juce::ComboBox> (panel());
    ASSERT_NE (box, nullptr);
    ASSERT_EQ (box->getNumItems(), 8);
    EXPECT_EQ (box->getItemText (0), "LP12");
    EXPECT_EQ (box->getItemText (7), "Formant");
    // Item ids start at 1, so the id is the type plus one: LP24, type 1, has id 2.
    EXPECT_EQ (box->getSelectedId(), 2) << "LP24 is the default";
    // Id 6 therefore writes type 5.
    box->setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (param ("filter_type"), 5.0f);
}

TEST_F (FilterSectionTests, SnapshotsOfTheResponseTypes)
{
    // The type field is the raw filter_type index, matching the menu order.
    const struct { const char* name; float type, cutoff, res; } states[] {
        { "filter-default.png", 1, 5000, 0 }, { "filter-lp12-res1.png", 0, 1200, 1 }, { "filter-hp24.png", 3, 800, 0.4f },
        { "filter-bp.png", 4, 1200, 0.5f },   { "filter-notch.png", 5, 2000, 0 },     { "filter-comb.png", 6, 5000, 1 },
    };
    for (const auto& s : states)
    {
        setParam ("filter_type", s.type);
        setParam ("filter_cutoff", s.cutoff);
        setParam ("filter_res", s.res);
        ui_test::waitForTimers();
        const auto image = panelSnapshot();
        EXPECT_TRUE (ui_test::writePng (image, s.name));
        // The curve's stroke crosses the column of the cutoff marker's neighbour inside the display.
        const int row = panel_test::strokeRow (image, 30, 29, 93, AMBER);
        // Rows 29..93 are the display's vertical span, so the stroke must lie inside it.
        EXPECT_TRUE (row >= 29 && row < 93) << s.name;
    }
}

TEST (FilterSectionAlone, UnusableRawValuesDrawNothingOutsideTheDisplay)
{
    const struct { const char* id; float value; } pokes[] {
        { "filter_cutoff", notANumber }, { "filter_cutoff", infinity }, { "filter_cutoff", -1.0e9f }, { "filter_res", notANumber },
        { "filter_res", -infinity },   { "filter_res", 50.0f },  { "filter_type", notANumber },       { "filter_type", 99.0f },
        { "filter_type", -7.0f }, { "filter_route", notANumber },  { "filter_route", 9.0f },
    };
    const auto bounds = EditorLayout::filterPanel();
    for (const auto& poke : pokes)
    {
        // Each poke gets a fresh processor so that a value left by an earlier poke cannot affect
        // the next case.
        OstrelWaveAudioProcessor processor;
        panel_test::poke (processor, "filter_res", 1.0f); // the bump reaches the top edge
        panel_test::poke (processor, poke.id, poke.value);
        const auto image = panel_test::renderAlone<FilterSection> (processor, bounds);
        // Around the display: between the title and it, between it and the menu row, and beside it.
        const juce::Rectangle<int> outside[] { { 0, 13, 290, 16 }, { 0, 93, 290, 9 }, { 0, 13, 10, 89 }, { 281, 13, 9, 89 } };
        for (const auto& band : outside)
            EXPECT_TRUE (panel_test::nothingDrawnIn (image, band)) << poke.id << " " << poke.value << " in " << band.toString();
    }
}

TEST (FilterSectionAlone, ListenersAreGoneWithThePanel)
{
    OstrelWaveAudioProcessor processor;
    panel_test::churnThenChangeEveryParameter<FilterSection> (processor, EditorLayout::filterPanel());
    // This test has no assertion of its own. It passes when the helper's churn and parameter
    // changes complete.
    SUCCEED();
}

TEST (FilterSectionAlone, RouteShownForMissingOrOddValues)
{
    std::atomic<float> raw { 0.0f };
    // A fraction is truncated, so 2.9 shows route 2. Values of 3 and above, negative values and
    // non-finite values fall back to 0.
    const struct { float value; int shown; } cases[] { { 0, 0 }, { 1, 1 }, { 2.9f, 2 }, { 3, 0 }, { -1, 0 }, { notANumber, 0 }, { infinity, 0 } };
    for (const auto& c : cases)
    {
        raw.store (c.value);
        EXPECT_EQ (FilterSection::routeIndex (&raw), c.shown) << c.value;
    }
    // A missing parameter also shows route 0.
    EXPECT_EQ (FilterSection::routeIndex (nullptr), 0);
}
