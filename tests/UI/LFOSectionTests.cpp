/*
 * Checks the LFO panel in three ways. First, its static preview maths (lfoSample, previewCurve,
 * playheadX) is compared with expected values for each shape, and for non-finite, out-of-range and
 * extreme inputs. Then a fixture on the full editor clicks tabs, SYNC toggles and learn mode and
 * reads the results back from the panel, the parameters and pixel snapshots. Last, panels built
 * alone on a bare processor check what shows before the first tick, that drawing stays inside the
 * preview strip when raw values are unusable, and that listeners go away with the panel.
 */
#include "UI/PanelTestSupport.h"

#include "Engine/LFO.h"
#include "UI/EditorLayout.h"
#include "UI/LFOSection.h"

#include <cmath>

namespace
{
using panel_test::infinity;
using panel_test::notANumber;

// Colour that previewIsFlat hands to panel_test::strokeRow when it looks for the drawn curve in a
// column.
const juce::Colour PURPLE { 0xFFA07030 };
const juce::Rectangle<int> panelBounds = EditorLayout::lfoPanel();
// The preview strip is derived from the panel's width, so the tests measure the same strip the
// panel draws in.
const juce::Rectangle<float> preview = EditorLayout::lfoPreview (panelBounds.getWidth()).toFloat();
// The y of a zero-valued sample: RandomShapesAreFlat expects every point of a random or unknown
// shape on this row.
const float centreY = preview.getCentreY(); // 32

// lfoSample and previewCurve take the shape as an int, which also lets the tests pass indices such
// as 99 and -1 that no enumerator has.
int shapeIndex (LFOShape shape) { return static_cast<int> (shape); }

// Steps along the preview where the drawn value falls (the curve moves down the screen).
int fallingSteps (const LFOSection::PreviewPoints& points)
{
    int falls = 0;
    // Screen y grows downward, so a larger y than the previous point is a fall in value; N points
    // give N-1 steps to count.
    for (size_t i = 1; i < points.size(); ++i)
        falls += points[i].y > points[i - 1].y ? 1 : 0;
    return falls;
}
} // namespace

TEST (LFOPreview, SampleValuesPerShape)
{
    // Phases outside 0..1 wrap, so Tri at -0.75 expects the same -0.5 as Tri at 0.25, and Saw at
    // 3.25 expects Saw's 0.5 at 0.25. A NaN phase expects 0 for Sine and an infinite phase expects
    // -1 for Tri.
    const struct { LFOShape shape; float phase, value; } cases[] {
        { LFOShape::Sine, 0.25f, 1.0f },       { LFOShape::Sine, 0.75f, -1.0f },     { LFOShape::Tri, 0.25f, -0.5f },
        { LFOShape::Tri, 0.75f, 0.5f },        { LFOShape::Saw, 0.25f, 0.5f },       { LFOShape::Ramp, 0.25f, -0.5f },
        { LFOShape::Square, 0.25f, 1.0f },     { LFOShape::Square, 0.5f, -1.0f },    { LFOShape::SampleHold, 0.3f, 0.0f },
        { LFOShape::SmoothRand, 0.3f, 0.0f },  { LFOShape::Tri, -0.75f, -0.5f },     { LFOShape::Saw, 3.25f, 0.5f },
        { LFOShape::Sine, notANumber, 0.0f },  { LFOShape::Tri, infinity, -1.0f },
    };
    // The failure message prints the shape index and phase, so a wrong case can be found in the
    // table.
    for (const auto& c : cases)
        EXPECT_NEAR (LFOSection::lfoSample (shapeIndex (c.shape), c.phase), c.value, 1.0e-5f)
            << shapeIndex (c.shape) << " at " << c.phase;
    // Indices on either side of the defined shapes sample as 0 instead of borrowing a neighbouring
    // shape.
    EXPECT_EQ (LFOSection::lfoSample (99, 0.3f), 0.0f);
    EXPECT_EQ (LFOSection::lfoSample (-1, 0.3f), 0.0f);
}

TEST (LFOPreview, RandomShapesAreFlatAtMidHeightWhileThePlayheadMoves)
{
    // The out-of-range index 99 draws the same flat line as the two random shapes, at every time
    // including a large one.
    for (const int shape : { shapeIndex (LFOShape::SampleHold), shapeIndex (LFOShape::SmoothRand), 99 })
        for (const float time : { 0.0f, 0.37f, 1000.0f })
            for (const auto& p : LFOSection::previewCurve (shape, 0.83f, time, preview))
                ASSERT_FLOAT_EQ (p.y, centreY) << shape << " at time " << time;

    // The curve stays flat, but the playhead still moves between 0.4 s and 0.8 s at this speed.
    EXPECT_NE (LFOSection::playheadX (0.83f, 0.4f, preview), LFOSection::playheadX (0.83f, 0.8f, preview));
    // Once across the strip every 2 / (1.2 x speed) seconds: after half of that it is half-way.
    EXPECT_NEAR (LFOSection::playheadX (0.83f, 1.0f / 0.83f, preview), preview.getCentreX(), 0.01f);
}

TEST (LFOPreview, TriDrawsTwoRisingRamps)
{
    const auto points = LFOSection::previewCurve (shapeIndex (LFOShape::Tri), 0.83f, 0.12f, preview);
    // Only two steps drop, so the curve is drawn as rising stretches with two jumps back down
    // between them.
    EXPECT_EQ (fallingSteps (points), 2);
    // The sine for contrast falls over about half of its steps.
    EXPECT_GT (fallingSteps (LFOSection::previewCurve (shapeIndex (LFOShape::Sine), 0.83f, 0.12f, preview)), 50);
}

TEST (LFOPreview, CurveAndPlayheadStayInsideTheStrip)
{
    // Non-finite, negative, zero, tiny and huge speeds, crossed with non-finite and very large
    // times.
    const float speeds[] { notANumber, infinity, -infinity, -3.0f, 0.0f, 0.0083f, 16.6f, 1.0e30f };
    const float times[] { 0.0f, 0.04f, 1.0e7f, notANumber, infinity };
    // Indices from -1 to 8 put the invalid -1 alongside the named shapes in every combination.
    for (int shape = -1; shape <= 8; ++shape)
        for (const float speed : speeds)
            for (const float time : times)
            {
                // ASSERT ends the test at the first bad point, so a broken case reports one
                // failure instead of one for every point.
                for (const auto& p : LFOSection::previewCurve (shape, speed, time, preview))
                    ASSERT_TRUE (std::isfinite (p.x) && std::isfinite (p.y) && p.x >= preview.getX()
                                 && p.x <= preview.getRight() && p.y >= preview.getY() && p.y <= preview.getBottom())
                        << shape << " speed " << speed << " time " << time << " " << p.toString();
                const float x = LFOSection::playheadX (speed, time, preview);
                // Only x is checked for the playhead; it has to stay between the strip's left and
                // right edges.
                ASSERT_TRUE (x >= preview.getX() && x <= preview.getRight()) << speed << " " << time;
            }
}

class LFOSectionTests : public EditorFixture
{
protected:
    // Assumes the fixture's editor contains an LFOSection; the result is dereferenced without a
    // check.
    LFOSection& panel() { return *ui_test::findFirst<LFOSection> (*editor); }

    juce::Image panelSnapshot()
    {
        // Pending timers run first, so the snapshot shows changes that the panel only picks up on
        // a tick.
        ui_test::waitForTimers();
        // panelBounds are in editor coordinates, so clipping leaves an image in the panel's own
        // coordinates, as previewIsFlat expects.
        return snapshot().getClippedImage (panelBounds);
    }

    juce::Button& syncToggle (int lfo)
    {
        std::vector<juce::Button*> toggles;
        ui_test::forEachDescendant (panel(), [&] (juce::Component& c) {
            // Every descendant button whose text is "SYNC" is collected in traversal order; index
            // 0 is taken as LFO 1 and index 1 as LFO 2.
            if (auto* b = dynamic_cast<juce::Button*> (&c); b != nullptr && b->getButtonText() == "SYNC")
                toggles.push_back (b);
        });
        EXPECT_EQ (toggles.size(), 2u);
        // at() throws rather than reading past the end if fewer than two toggles were found.
        return *toggles.at (static_cast<size_t> (lfo));
    }

    bool previewIsFlat (const juce::Image& image)
    {
        // Five columns across the strip. At each one, strokeRow searches rows 17 to 47 for the
        // curve's colour; within one pixel of centreY at all five counts as flat.
        for (const int x : { 20, 80, 160, 240, 310 })
            if (std::abs (panel_test::strokeRow (image, x, 17, 47, PURPLE) - static_cast<int> (centreY)) > 1)
                return false;
        return true;
    }
};

TEST_F (LFOSectionTests, TabsChooseWhichLFOThePreviewShows)
{
    // LFO 2 gets a flat shape before the editor shows, so the preview tells the two LFOs apart:
    // LFO 1 is left at its default, which must not draw flat.
    setParam ("lfo2_shape", static_cast<float> (LFOShape::SampleHold));
    auto& desktop = showOnDesktop();
    auto& tab1 = button ("LFO 1");
    auto& tab2 = button ("LFO 2");
    EXPECT_EQ (panel().shownLFO(), 0);
    EXPECT_TRUE (tab1.getToggleState());
    EXPECT_FALSE (tab2.getToggleState());
    const auto sine = panelSnapshot();
    EXPECT_TRUE (ui_test::writePng (sine, "lfo-sine.png"));
    EXPECT_FALSE (previewIsFlat (sine));

    // The second pass clicks a tab that is already selected, and LFO 2 must stay shown instead of
    // toggling back.
    for (int click = 0; click < 2; ++click)
    {
        desktop.click (tab2);
        EXPECT_EQ (panel().shownLFO(), 1);
        EXPECT_FALSE (tab1.getToggleState());
        EXPECT_TRUE (tab2.getToggleState());
        const auto sampleHold = panelSnapshot();
        EXPECT_TRUE (previewIsFlat (sampleHold)) << "click " << click;
        if (click == 0)
            EXPECT_TRUE (ui_test::writePng (sampleHold, "lfo-2-sample-hold.png"));
    }

    // Changing the shape of the LFO on show is only written out as an image; no pixel is asserted.
    setParam ("lfo2_shape", static_cast<float> (LFOShape::Tri));
    EXPECT_TRUE (ui_test::writePng (panelSnapshot(), "lfo-2-tri.png"));
    desktop.click (tab1);
    EXPECT_EQ (panel().shownLFO(), 0);
}

TEST_F (LFOSectionTests, SyncShowsDivisionInPlaceOfRateWithinOneTick)
{
    auto& desktop = showOnDesktop();
    ui_test::waitForTimers();
    // Each check also requires exactly one of RATE and DIV to be visible, never both or neither.
    const auto showsDivision = [this] (int lfo) {
        const auto prefix = "lfo" + juce::String (lfo + 1);
        const bool division = byId (prefix + "_sync_div").isVisible();
        EXPECT_NE (division, byId (prefix + "_rate").isVisible()) << "exactly one of RATE and DIV";
        return division;
    };
    EXPECT_FALSE (showsDivision (0));
    EXPECT_FALSE (showsDivision (1));

    desktop.click (syncToggle (0));
    // The parameter changes at once, but the knob swap waits for a tick, hence the waitUntil
    // before checking visibility.
    EXPECT_EQ (param ("lfo1_tempo_sync"), 1.0f);
    ui_test::waitUntil ([this] { return byId ("lfo1_sync_div").isVisible(); });
    EXPECT_TRUE (showsDivision (0));
    EXPECT_FALSE (showsDivision (1));
    EXPECT_TRUE (ui_test::writePng (panelSnapshot(), "lfo-1-sync.png"));

    // Automation from the processor side, not through the panel, must also bring up LFO 2's DIV
    // knob.
    panel_test::automate (processor, "lfo2_tempo_sync", 1.0f);
    ui_test::waitUntil ([this] { return byId ("lfo2_sync_div").isVisible(); });
    EXPECT_TRUE (showsDivision (1));

    panel_test::automate (processor, "lfo1_tempo_sync", 0.0f);
    ui_test::waitUntil ([this] { return ! byId ("lfo1_sync_div").isVisible(); });
    EXPECT_FALSE (showsDivision (0));
}

TEST_F (LFOSectionTests, KnobsSitInFourColumnsAtWidth330)
{
    // RATE and DIV share x 24 because only one of them shows at a time. The columns are 79 pixels
    // apart (24, 103, 182, 261) and each knob is 42 square.
    const struct { const char* suffix; int x; } knobs[] { { "_rate", 24 }, { "_sync_div", 24 }, { "_depth", 103 }, { "_phase", 182 }, { "_fade", 261 } };
    const struct { const char* prefix; int y; } rows[] { { "lfo1", 117 }, { "lfo2", 215 } };
    for (const auto& row : rows)
        for (const auto& knob : knobs)
        {
            const auto id = row.prefix + juce::String (knob.suffix);
            EXPECT_EQ (byId (id).getBounds(), juce::Rectangle<int> (knob.x, row.y, 42, 42)) << id;
            // Each knob is a direct child of the panel, not of a sub-component.
            EXPECT_EQ (byId (id).getParentComponent(), &panel()) << id;
        }
}

TEST_F (LFOSectionTests, LearnModePicksKnobsButNotSyncOrTabs)
{
    auto& desktop = showOnDesktop();
    desktop.click (button ("MIDI MAP"));
    ASSERT_TRUE (processor.midiLearnActive.load());

    // Neither the SYNC toggle nor the tab may become a learn target; the failure message prints
    // whatever target was set.
    desktop.click (syncToggle (1));
    desktop.click (button ("LFO 2"));
    EXPECT_FALSE (processor.midiLearnTarget.isWaiting()) << processor.midiLearnTarget.get();

    desktop.click (byId ("lfo2_fade"));
    EXPECT_EQ (processor.midiLearnTarget.get(), "lfo2_fade");
}

TEST (LFOSectionAlone, RateAndDivisionBothShowUntilTheFirstTick)
{
    OstrelWaveAudioProcessor processor;
    LFOSection panel (processor);
    // With no timer tick yet, the choice between RATE and DIV has not been made, so both start
    // visible.
    EXPECT_TRUE (ui_test::findById (panel, "lfo1_rate")->isVisible());
    EXPECT_TRUE (ui_test::findById (panel, "lfo1_sync_div")->isVisible());
}

TEST (LFOSectionAlone, UnusableRawValuesDrawNothingOutsideThePreview)
{
    const struct { const char* id; float value; } pokes[] {
        { "lfo1_shape", notANumber }, { "lfo1_shape", 99.0f },  { "lfo1_shape", -infinity }, { "lfo1_rate", notANumber },
        { "lfo1_rate", infinity },    { "lfo1_rate", -20.0f },  { "lfo1_rate", 1.0e30f },
    };
    for (const auto& poke : pokes)
    {
        OstrelWaveAudioProcessor processor;
        // Saw is set first, so the rate pokes are drawn with it. The shape pokes then overwrite it
        // with unusable values.
        panel_test::poke (processor, "lfo1_shape", static_cast<float> (LFOShape::Saw)); // the sharpest corners
        panel_test::poke (processor, poke.id, poke.value);
        LFOSection panel (processor);
        // A zero origin makes the snapshot's coordinates match the bands below.
        panel.setBounds (panelBounds.withZeroOrigin());
        ui_test::waitForTimers();
        const auto image = ui_test::snapshot (panel);
        // Four bands hug the preview: rows 13 to 16 above it, rows 47 to 51 below it, and columns
        // 0 to 5 and 324 to 329 beside it.
        const juce::Rectangle<int> outside[] { { 0, 13, 330, 4 }, { 0, 47, 330, 5 }, { 0, 13, 6, 39 }, { 324, 13, 6, 39 } };
        for (const auto& band : outside)
            EXPECT_TRUE (panel_test::nothingDrawnIn (image, band)) << poke.id << " " << poke.value << " in " << band.toString();
    }
}

TEST (LFOSectionAlone, ListenersAreGoneWithThePanel)
{
    OstrelWaveAudioProcessor processor;
    // The helper does all the work; reaching SUCCEED only means it returned.
    panel_test::churnThenChangeEveryParameter<LFOSection> (processor, panelBounds);
    SUCCEED();
}
