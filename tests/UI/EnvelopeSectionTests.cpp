/*
 * Tests the envelope panel in two layers: the geometry returned by EnvelopeSection::adsrShape,
 * checked against worked numbers and unusable inputs, and the rendered panel, read back pixel by
 * pixel. Pixel tests crop a snapshot to the panel's bounds and find the graph's stroke in
 * sustainColumn between rows 23 and 111. Every expected row therefore follows from the graph's top
 * of 23 and bottom of 110. signHeight and signColour read a 12 by 12 box near the panel's top
 * right, where the filter envelope's depth sign appears. The last tests build panels without an
 * editor, to check drawing limits and that changes after the panel is gone cause no failure.
 */
#include "UI/PanelTestSupport.h"

#include "UI/EditorLayout.h"
#include "UI/EnvelopeSection.h"

#include <cmath>

namespace
{
using panel_test::infinity;
using panel_test::notANumber;

const juce::Colour GREEN { 0xFFD4A800 };
const juce::Colour CYAN { 0xFF00D4FF };
const juce::Rectangle<int> panelBounds = EditorLayout::envelopePanel();
// The graph rectangle is derived for the panel's own width, 410 as the first test's name states.
const juce::Rectangle<float> graph = EditorLayout::envelopeDisplay (panelBounds.getWidth()).toFloat();

// A column inside the drawn sustain stage for the default amplitude envelope (x 89.64 to 191.43).
constexpr int sustainColumn = 140;
} // namespace

TEST (EnvelopeGraph, DefaultAmpEnvelopeAtWidth410)
{
    // Attack 0.01 s, hold 0, decay 0.1 s, sustain level 0.7, release 0.3 s. The expected numbers
    // fit a graph from x 15 to 395, that is 380 px for 0.56 s, about 678.6 px per second. Attack
    // ends at 15 + 6.79 = 21.79, hold adds nothing, decay ends at 89.64, a 0.15 s sustain stretch
    // ends at 191.43, and release runs on to 395.
    const auto shape = EnvelopeSection::adsrShape (graph, 0.01f, 0.0f, 0.1f, 0.7f, 0.3f);
    ASSERT_TRUE (shape.drawn);
    EXPECT_NEAR (shape.total, 0.56f, 1.0e-5f);
    EXPECT_FLOAT_EQ (shape.top, 23.0f);
    EXPECT_FLOAT_EQ (shape.bottom, 110.0f);
    // Sustain y is the bottom minus level times height: 110 - 0.7 × 87 = 49.1.
    EXPECT_NEAR (shape.sustainY, 49.1f, 1.0e-3f);

    const float breaks[] { 21.79f, 21.79f, 89.64f, 191.43f };
    const int markers[] { 21, 21, 89, 191 };
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_NEAR (shape.breakX[k], breaks[k], 0.01f) << k;
        // Truncating each break gives the pixel column where its marker lands; a zero hold makes
        // the first two coincide.
        EXPECT_EQ (static_cast<int> (shape.breakX[k]), markers[k]) << k;
    }
    EXPECT_FLOAT_EQ (graph.getRight(), 395.0f);
}

TEST (EnvelopeGraph, SustainOutsideItsRangeIsDrawnAtTheEdges)
{
    // Sustain levels of 1 or more draw at the top, 23, and levels of 0 or less draw at the bottom,
    // 110; NaN is expected at the bottom like 0.
    const struct { float sustain, y; } cases[] {
        { 1.0f, 23.0f }, { 1.7f, 23.0f }, { infinity, 23.0f }, { 0.0f, 110.0f }, { -0.4f, 110.0f }, { -infinity, 110.0f }, { notANumber, 110.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (EnvelopeSection::adsrShape (graph, 0.01f, 0.0f, 0.1f, c.sustain, 0.3f).sustainY, c.y) << c.sustain;
}

TEST (EnvelopeGraph, UnusableTimesKeepEveryBreakPointInsideTheGraph)
{
    // Every mix of the nine attack, hold and release times, 729 shapes in all, must still be
    // drawn, with finite, non-decreasing break points from the graph's left edge to its right.
    const float times[] { notANumber, infinity, -infinity, -1.0f, 0.0f, 0.001f, 10.0f, 1.0e30f, 3.0e38f };
    for (const float a : times)
        for (const float h : times)
            for (const float r : times)
            {
                const auto shape = EnvelopeSection::adsrShape (graph, a, h, 0.1f, 0.5f, r);
                ASSERT_TRUE (shape.drawn);
                float previous = graph.getX();
                for (const float x : shape.breakX)
                {
                    ASSERT_TRUE (std::isfinite (x) && x >= previous && x <= graph.getRight())
                        << "attack " << a << " hold " << h << " release " << r << " x " << x;
                    previous = x;
                }
            }
}

class EnvelopeSectionTests : public EditorFixture
{
protected:
    EnvelopeSection& panel() { return *ui_test::findFirst<EnvelopeSection> (*editor); }

    juce::Image panelSnapshot()
    {
        // Pending timers are run first so the panel reflects the latest parameter values; the
        // snapshot is then cropped to the panel, so coordinates are panel-local.
        ui_test::waitForTimers();
        return snapshot().getClippedImage (panelBounds);
    }

    // Changed pixels of the depth sign's box between the amplitude tab (no sign) and the current picture: how
    // many rows they span tells "+" from "-".
    static int signHeight (const juce::Image& withSign, const juce::Image& withoutSign)
    {
        // Scans rows 20 to 31 of the 12 columns that end 13 px from the panel's right edge; a
        // pixel counts as changed when its colour distance exceeds 60. A "+" spans at least 4 rows
        // with its vertical bar, a "-" only 1 or 2, and no change gives 0.
        int first = -1, last = -1;
        for (int y = 20; y < 32; ++y)
            for (int x = panelBounds.getWidth() - 25; x < panelBounds.getWidth() - 13; ++x)
                if (panel_test::colourDistance (withSign.getPixelAt (x, y), withoutSign.getPixelAt (x, y)) > 60)
                {
                    first = first < 0 ? y : first;
                    last = y;
                }
        return first < 0 ? 0 : last - first + 1;
    }

    // The sign's strongest pixel.
    static juce::Colour signColour (const juce::Image& image)
    {
        // A default Colour has brightness 0, so the first pixel brighter than black replaces it.
        juce::Colour brightest;
        for (int y = 20; y < 32; ++y)
            for (int x = panelBounds.getWidth() - 25; x < panelBounds.getWidth() - 13; ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > brightest.getPerceivedBrightness())
                    brightest = image.getPixelAt (x, y);
        return brightest;
    }
};

TEST_F (EnvelopeSectionTests, OpensOnTheAmpEnvelopeAndTabsSwitchTheGraph)
{
    auto& desktop = showOnDesktop();
    auto& ampTab = button ("AMP ENV");
    auto& filterTab = button ("FILTER ENV");
    // shownEnvelope 1 is the amplitude graph, drawn from env2, and 0 is the filter graph, drawn
    // from env1, as the sustain rows below bear out.
    EXPECT_EQ (panel().shownEnvelope(), 1);
    EXPECT_TRUE (ampTab.getToggleState());
    EXPECT_FALSE (filterTab.getToggleState());

    // A filter envelope unlike the amplitude one, so the graph shows which it draws.
    setParam ("env1_sustain", 0.2f);
    const auto amp = panelSnapshot();
    // Amp sustain at its default 0.7 lands on row 49. The filter's 0.2 gives 110 - 0.2 × 87 =
    // 92.6, read as row 93.
    EXPECT_NEAR (panel_test::strokeRow (amp, sustainColumn, 23, 111, GREEN), 49, 1);

    // Clicking the filter tab twice checks that a second click keeps it selected rather than
    // switching back.
    for (int click = 0; click < 2; ++click)
    {
        desktop.click (filterTab);
        EXPECT_EQ (panel().shownEnvelope(), 0);
        EXPECT_TRUE (filterTab.getToggleState());
        EXPECT_FALSE (ampTab.getToggleState());
        EXPECT_NEAR (panel_test::strokeRow (panelSnapshot(), sustainColumn, 23, 111, GREEN), 93, 1) << "click " << click;
    }

    desktop.click (ampTab);
    EXPECT_EQ (panel().shownEnvelope(), 1);
    EXPECT_TRUE (ampTab.getToggleState());
    EXPECT_FALSE (filterTab.getToggleState());
}

TEST_F (EnvelopeSectionTests, FilterEnvelopeShowsTheDepthSignAndTurnsCyanBelowZero)
{
    const auto noSign = panelSnapshot();
    // The amplitude tab draws no sign, so its own image is the baseline that each filter picture
    // is compared with.
    EXPECT_EQ (signHeight (noSign, noSign), 0);
    EXPECT_TRUE (ui_test::writePng (noSign, "envelope-amp.png"));

    showOnDesktop().click (button ("FILTER ENV"));
    // Zero depth is expected to draw like a positive one: a "+" in GREEN.
    const struct { float depth; bool plus; juce::Colour colour; const char* file; } cases[] {
        { 0.5f, true, GREEN, "envelope-filter-depth-plus.png" },
        { -0.3f, false, CYAN, "envelope-filter-depth-minus.png" },
        { 0.0f, true, GREEN, "envelope-filter-depth-zero.png" },
    };
    for (const auto& c : cases)
    {
        panel_test::automate (processor, "env1_depth", c.depth);
        const auto image = panelSnapshot();
        EXPECT_TRUE (ui_test::writePng (image, c.file));

        const int height = signHeight (image, noSign);
        if (c.plus)
            EXPECT_GE (height, 4) << "a \"+\" at depth " << c.depth;
        else
            EXPECT_TRUE (height >= 1 && height <= 2) << "a \"-\" at depth " << c.depth << ", " << height << " rows";

        // For both the sign and the graph's stroke at the sustain column, the colour must be
        // nearer the expected one than the other.
        const auto other = c.colour == GREEN ? CYAN : GREEN;
        const auto sign = signColour (image);
        EXPECT_LT (panel_test::colourDistance (sign, c.colour), panel_test::colourDistance (sign, other)) << c.depth;
        const int row = panel_test::strokeRow (image, sustainColumn, 23, 111, c.colour);
        const auto stroke = image.getPixelAt (sustainColumn, row);
        EXPECT_LT (panel_test::colourDistance (stroke, c.colour), panel_test::colourDistance (stroke, other))
            << "graph at depth " << c.depth << ": " << stroke.toString();
    }
}

TEST_F (EnvelopeSectionTests, AutomationMovesTheGraphWithinOneTickAndCurvesDoNot)
{
    EXPECT_NEAR (panel_test::strokeRow (panelSnapshot(), sustainColumn, 23, 111, GREEN), 49, 1);

    panel_test::automate (processor, "env2_sustain", 1.2f); // clamped by the parameter to 1: the top
    EXPECT_NEAR (panel_test::strokeRow (panelSnapshot(), sustainColumn, 23, 111, GREEN), 23, 1);
    panel_test::automate (processor, "env2_sustain", 0.0f);
    EXPECT_NEAR (panel_test::strokeRow (panelSnapshot(), sustainColumn, 23, 111, GREEN), 110, 1);
    // poke writes -0.5 and 1.5, outside 0 to 1; the graph must still pin them to the bottom row
    // 110 and the top row 23.
    panel_test::poke (processor, "env2_sustain", -0.5f);
    EXPECT_NEAR (panel_test::strokeRow (panelSnapshot(), sustainColumn, 23, 111, GREEN), 110, 1);
    panel_test::poke (processor, "env2_sustain", 1.5f);
    EXPECT_NEAR (panel_test::strokeRow (panelSnapshot(), sustainColumn, 23, 111, GREEN), 23, 1);

    const auto before = panelSnapshot().getClippedImage (graph.toNearestInt());
    auto* curveBox = ui_test::findFirst<juce::ComboBox> (panel());
    ASSERT_NE (curveBox, nullptr);
    ASSERT_EQ (curveBox->getNumItems(), 3);
    EXPECT_EQ (curveBox->getItemText (2), "Log");
    // Item ID 3 is the third item, Log, stored as choice index 2. The graph must stay
    // pixel-identical, so the curve choice does not change the drawing.
    curveBox->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (param ("env1_curve"), 2.0f);
    const auto after = panelSnapshot().getClippedImage (graph.toNearestInt());
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            ASSERT_EQ (before.getPixelAt (x, y), after.getPixelAt (x, y)) << "the curve menu changed the graph";
}

TEST_F (EnvelopeSectionTests, OnlyTheTenKnobsAreLearnableAndEnvelope3HasNoControls)
{
    juce::StringArray ids;
    ui_test::forEachDescendant (panel(), [&] (juce::Component& c) {
        if (c.getComponentID().isNotEmpty())
            ids.add (c.getComponentID());
    });
    // Sorting makes the joined string independent of child order.
    ids.sort (false);
    EXPECT_EQ (ids.joinIntoString (" "), "env1_attack env1_decay env1_hold env1_release env1_sustain "
                                         "env2_attack env2_decay env2_hold env2_release env2_sustain");

    // No env3 control may exist anywhere in the editor, not just in this panel.
    ui_test::forEachDescendant (*editor, [] (juce::Component& c) {
        EXPECT_FALSE (c.getComponentID().startsWith ("env3_")) << c.getComponentID().toStdString();
    });
}

TEST (EnvelopeSectionAlone, UnusableRawValuesDrawNothingOutsideTheGraph)
{
    const struct { const char* id; float value; } pokes[] {
        { "env2_attack", notANumber }, { "env2_attack", -5.0f },   { "env2_hold", infinity },
        { "env2_decay", -infinity },   { "env2_release", 1.0e30f }, { "env2_sustain", notANumber },
        { "env2_sustain", 40.0f },     { "env2_sustain", -40.0f },
    };
    for (const auto& poke : pokes)
    {
        // A fresh processor for each value, so one value's effect cannot carry into the next
        // picture.
        OstrelWaveAudioProcessor processor;
        panel_test::poke (processor, poke.id, poke.value);
        const auto image = panel_test::renderAlone<EnvelopeSection> (processor, panelBounds);
        // Between the title and the graph (the depth sign's box aside), below it, and beside it beyond the
        // centre line, which reaches two pixels further out than the graph.
        const juce::Rectangle<int> outside[] { { 0, 13, 380, 8 }, { 0, 111, 410, 7 }, { 0, 13, 13, 98 }, { 397, 33, 13, 78 } };
        for (const auto& band : outside)
            EXPECT_TRUE (panel_test::nothingDrawnIn (image, band)) << poke.id << " " << poke.value << " in " << band.toString();
    }
}

TEST (EnvelopeSectionAlone, ListenersAreGoneWithThePanel)
{
    OstrelWaveAudioProcessor processor;
    // The test makes no checks of its own; it fails only if the helper's run crashes or asserts.
    panel_test::churnThenChangeEveryParameter<EnvelopeSection> (processor, panelBounds);
    SUCCEED();
}
