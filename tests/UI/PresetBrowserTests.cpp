/*
 * Drives the preset browser of the 1280 x 760 editor through real clicks, key presses and wheel
 * events on a desktop window. It then checks the browser's accessors, the preset manager's loaded
 * index, the strip text and snapshot pixels. PresetBrowserTests adds two helpers to
 * PresetUiFixture: selectCategory clicks a visible category row and asserts the browser took it,
 * and pressKeys repeats one key. getPatches() holds indices into processor.presetManager.presets,
 * so the patch on a row is presets[getPatches()[row]]. Chooser requests, questions and messages go
 * to the fixture's dialogs object, whose lists the tests read and answer in order.
 */
#include "UI/PresetUiFixture.h"

namespace
{
// Points in the 1280 x 760 editor.
const juce::Point<int> inCategoryColumn { 190, 200 };
// The three column points share y 200 and differ only in x, so a click or wheel event at each one
// picks the column that handles it.
const juce::Point<int> inPatchColumn { 450, 200 };
const juce::Point<int> inInfoColumn { 720, 200 };
// onCloseBox and outsidePanel are the two points at which the click test expects a click to hide
// the browser.
const juce::Point<int> onCloseBox { 796, 68 };
const juce::Point<int> outsidePanel { 950, 600 };

// Gives the centre of a category row, counted from the top of the visible list. Rows are 19 pixels
// apart, so categoryRow (2) is (190, 56 + 22 + 38 + 9) = (190, 125). visibleRow is a row on
// screen, not a category index, so the two match only while the column is unscrolled.
juce::Point<int> categoryRow (int visibleRow) { return { 190, 56 + 22 + visibleRow * 19 + 9 }; }
// The same rows in the patch column. After a scroll, patchRow (0) is the patch at
// getPatchScroll(), which the scroll test relies on.
juce::Point<int> patchRow (int visibleRow) { return { 450, 56 + 22 + visibleRow * 19 + 9 }; }

// Colour that the info column and an empty scrollbar track are expected to be near in snapshots;
// ui_test::near decides how near.
const juce::Colour BG_COL { 0xFF0A0B10 };
} // namespace

class PresetBrowserTests : public PresetUiFixture
{
protected:
    // Every click, wheel event and focus fix in these tests goes through the window this returns.
    ui_test::Desktop& window() { return showOnDesktop(); }

    // Clicks the named category and asserts the browser selected it. A failed ASSERT here returns
    // only from this helper, so the calling test carries on with whatever is selected.
    void selectCategory (const juce::String& name)
    {
        // An index of -1 means the name is not in the list, which the first ASSERT catches.
        const int index = browser().getCategories().indexOf (name);
        ASSERT_GE (index, 0) << name;
        // categoryRow counts from the top of the unscrolled column, so a later category would be
        // clicked at the wrong row.
        ASSERT_LT (index, 14) << "the category must be visible without scrolling";
        window().click (categoryRow (index));
        ASSERT_EQ (browser().getSelectedCategory(), index);
    }

    // Sends the same key times times through the fixture's key(); a count of zero or less sends
    // nothing.
    void pressKeys (int keyCode, int times)
    {
        for (int i = 0; i < times; ++i)
            key (juce::KeyPress (keyCode));
    }
};

TEST_F (PresetBrowserTests, CategoriesAreDistinctAndSortedByCodePoint)
{
    // One preset under USER and one in a lower-case "bass" folder. The expected list keeps "bass"
    // apart from "BASS" and after every upper-case name, since code-point order puts upper case
    // first.
    addUserPresets (1, "USER");
    writePreset (userFolder().getChildFile ("bass/Low.rqpreset"), "Low", "bass");
    // The file was written after the browser was built, so its lists must be read again before the
    // check.
    browser().refresh();

    EXPECT_EQ (browser().getCategories(),
               juce::StringArray ({ "BASS", "LEAD", "PAD", "PLUCK", "STAB", "USER", "bass" }));
    // A freshly built list selects the first category and no patch.
    EXPECT_EQ (browser().getSelectedCategory(), 0);
    EXPECT_EQ (browser().getSelectedPatch(), -1);
    EXPECT_EQ (browser().getPatches().size(), 36u) << "BASS, the first category, is listed at start";
}

TEST_F (PresetBrowserTests, OpensOverTheWholeWindowWithKeyboardFocus)
{
    // openBrowser returns the browser component, which must cover the editor's local bounds
    // exactly.
    auto& shown = openBrowser();
    EXPECT_EQ (shown.getBounds(), editor->getLocalBounds());
    if (! shown.hasKeyboardFocus (true)) // the display may have given its focus to another test's window
        window().peer().handleFocusGain();
    EXPECT_TRUE (shown.hasKeyboardFocus (true));
    // Writes a picture for inspection by eye; nothing is compared against it.
    ui_test::writePng (snapshot(), "browser-factory.png");

    // A second snapshot is taken for the pixel checks, after the focus was put right above.
    const auto image = snapshot();
    EXPECT_TRUE (ui_test::near (ui_test::pixel (image, 720, 300), BG_COL)) << "info column";
    // The veil darkens the editor around the panel.
    const auto veiled = ui_test::pixel (image, 1000, 600);
    // getBrightness is the HSB value from 0 to 1, so a value under 0.25 means the veiled editor is
    // drawn dark at that point.
    EXPECT_LT (veiled.getBrightness(), 0.25f);
}

// Clicks: the close box and anything outside the panel close; other places inside the panel do nothing.
TEST_F (PresetBrowserTests, ClicksCloseOnlyFromTheCloseBoxOrOutsideThePanel)
{
    // Each case is a point and whether a click there should hide the browser.
    const struct
    {
        juce::Point<int> where;
        bool closes;
    } cases[] = { { onCloseBox, true }, { outsidePanel, true }, { inInfoColumn, false },
                  { { 450, 66 }, false } /* patch header */, { { 190, 354 }, false } /* below the categories */ };

    for (const auto& c : cases)
    {
        // No click in this test may load a preset, so the loaded index is compared with the one
        // from before the click.
        const int loadedBefore = processor.presetManager.currentIndex;
        openBrowser();
        window().click (c.where);
        EXPECT_EQ (browser().isVisible(), ! c.closes) << c.where.toString();
        EXPECT_EQ (processor.presetManager.currentIndex, loadedBefore);
        // Hides the browser directly so that each case starts closed, whatever the click did.
        editor->hideBrowser();
    }
}

TEST_F (PresetBrowserTests, ClickingAPatchLoadsItAndCloses)
{
    openBrowser();
    selectCategory ("LEAD");
    // Right after selectCategory the patch column is unscrolled, so row 3 on screen holds
    // getPatches()[3], an index into presets.
    const int index = browser().getPatches()[3];
    const auto& entry = processor.presetManager.presets[(size_t) index];

    window().click (patchRow (3));

    EXPECT_FALSE (browser().isVisible());
    EXPECT_EQ (processor.presetManager.currentIndex, index);
    // The strip joins the category and the name with two spaces, a slash and two spaces.
    EXPECT_EQ (stripText(), "LEAD  /  " + entry.name);
    ASSERT_FALSE (entry.values.empty());
    // Checks one applied value: the first (id, value) pair of the entry must now be that
    // parameter's value.
    EXPECT_FLOAT_EQ (param (entry.values.front().first), entry.values.front().second);
}

TEST_F (PresetBrowserTests, HoverAndSelectionSurviveHidingButRefreshResetsThem)
{
    openBrowser();
    selectCategory ("PAD");
    // Down with no selection selects patch 0, which must survive the Escape that hides the
    // browser.
    key (juce::KeyPress (juce::KeyPress::downKey));
    key (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (browser().isVisible());

    openBrowser();
    EXPECT_EQ (browser().getCategories()[browser().getSelectedCategory()], "PAD");
    EXPECT_EQ (browser().getSelectedPatch(), 0);

    // refresh rebuilds the lists and drops both selections, which hiding does not.
    browser().refresh();
    EXPECT_EQ (browser().getSelectedCategory(), 0);
    EXPECT_EQ (browser().getSelectedPatch(), -1);
}

TEST_F (PresetBrowserTests, UpAndDownWrapWithoutLoading)
{
    openBrowser();
    selectCategory ("PLUCK"); // 14 patches
    // Arrow keys only move the selection, so the loaded index and every parameter value must stay
    // as they were.
    const int loadedBefore = processor.presetManager.currentIndex;
    const auto valuesBefore = allParameterValues();

    key (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (browser().getSelectedPatch(), 13) << "Up from none selects the last";
    key (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (browser().getSelectedPatch(), 0) << "Down on the last wraps to the first";
    key (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (browser().getSelectedPatch(), 13) << "Up on the first wraps to the last";

    // A newly chosen category starts with no patch selected, so Down lands on the first patch.
    selectCategory ("STAB");
    key (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (browser().getSelectedPatch(), 0) << "Down from none selects the first";

    EXPECT_TRUE (browser().isVisible());
    EXPECT_EQ (processor.presetManager.currentIndex, loadedBefore);
    EXPECT_EQ (allParameterValues(), valuesBefore);
}

TEST_F (PresetBrowserTests, ReturnLoadsTheSelectedPatchAndOtherKeysAreNotHandled)
{
    openBrowser();
    // key() reports whether the browser handled the key. Return with nothing selected and a plain
    // letter are both refused.
    EXPECT_FALSE (key (juce::KeyPress (juce::KeyPress::returnKey))) << "no patch selected";
    EXPECT_FALSE (key (juce::KeyPress ('a')));

    // Starting from no selection, two Downs select patch 1.
    pressKeys (juce::KeyPress::downKey, 2);
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)))
        << "modifiers are not looked at";
    EXPECT_FALSE (browser().isVisible());
    // The patch list is still BASS after the close, so getPatches()[1] is the preset that Return
    // loaded.
    EXPECT_EQ (processor.presetManager.currentIndex, browser().getPatches()[1]);
}

// 36 BASS patches in a column of 17 whole rows: the selection is kept near the middle of the view.
TEST_F (PresetBrowserTests, KeysScrollTheSelectionIntoTheMiddle)
{
    openBrowser();
    ASSERT_EQ (browser().getPatches().size(), 36u);
    EXPECT_EQ (browser().getVisiblePatchRows(), 17);

    // Each case is reached from a refreshed list with selected + 1 Downs. The expected scrolls fit
    // scroll = selected - 8, clamped to 0..19, where 19 is 36 - 17. For example, 10 gives 2, 35
    // gives 27 and is clamped to 19, and 5 gives -3 and is clamped to 0.
    const struct
    {
        int selected, scroll;
    } cases[] = { { 10, 2 }, { 35, 19 }, { 0, 0 }, { 5, 0 }, { 30, 19 } };

    for (const auto& c : cases)
    {
        // refresh clears the selection and the scroll, so each case counts its Downs from none.
        browser().refresh();
        pressKeys (juce::KeyPress::downKey, c.selected + 1);
        EXPECT_EQ (browser().getSelectedPatch(), c.selected);
        EXPECT_EQ (browser().getPatchScroll(), c.scroll) << "selected " << c.selected;
    }

    // What is drawn follows: the top row is now patch 19, and clicking it loads that one.
    ui_test::writePng (snapshot(), "browser-scrolled.png");
    // The last case left the scroll at 19, so the top row on screen holds patch 19.
    window().click (patchRow (0));
    EXPECT_EQ (processor.presetManager.currentIndex, browser().getPatches()[19]);
}

TEST_F (PresetBrowserTests, WheelScrollsOneRowAndStopsAtItsLimits)
{
    // One case: wheel events sent at a point with a given delta, and the scroll each column must
    // end at.
    struct Case
    {
        juce::Point<int> where;
        float deltaY;
        int events;
        int categoryScroll, patchScroll;
    };
    // Five categories: the last may end up alone in view. 36 patches in 17 rows: at most 19.
    const Case cases[] = {
        { inCategoryColumn, -1.0f, 10, 4, 0 },  { inCategoryColumn, 1.0f, 3, 0, 0 },
        { { 190, 60 }, -1.0f, 2, 2, 0 } /* the header counts */,
        { inPatchColumn, -0.5f, 30, 0, 19 },    { inPatchColumn, 0.0f, 3, 0, 3 } /* zero delta scrolls down */,
        { inInfoColumn, -1.0f, 3, 0, 0 },       { outsidePanel, -1.0f, 3, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // openBrowser followed by refresh puts both scrolls back to 0, so each case counts from
        // the top. The +1.0 case would not end at 0 otherwise.
        openBrowser();
        browser().refresh();
        // A negative deltaY scrolls down by one row per event, whatever its size, so thirty events
        // of -0.5 still reach the limit of 19. Wheel events over the info column or outside the
        // panel scroll neither list.
        for (int i = 0; i < c.events; ++i)
            window().wheel (c.where, c.deltaY);
        EXPECT_EQ (browser().getCategoryScroll(), c.categoryScroll) << c.where.toString() << " " << c.deltaY;
        EXPECT_EQ (browser().getPatchScroll(), c.patchScroll) << c.where.toString() << " " << c.deltaY;
    }

    // The last case left both scrolls at 0, so three rows down and one up end at 2.
    for (const float deltaY : { -1.0f, -1.0f, -1.0f, 1.0f })
        window().wheel (inPatchColumn, deltaY);
    EXPECT_EQ (browser().getPatchScroll(), 2) << "three down, one up";
}

// The patch scrollbar shows only when the patches do not fit: PAD has 18, a USER list of 17 fits.
TEST_F (PresetBrowserTests, PatchScrollbarAppearsFromEighteenPatches)
{
    // 17 USER presets fill the 17 visible rows exactly, one fewer than PAD's 18.
    addUserPresets (17);
    // The presets were added after the browser was built, so refresh lists USER before the browser
    // opens.
    browser().refresh();
    openBrowser();

    const struct
    {
        const char* category;
        bool bar;
    } cases[] = { { "USER", false }, { "PAD", true } };

    for (const auto& c : cases)
    {
        selectCategory (c.category);
        const auto image = snapshot();
        // On the bar's track (x 635..636), in a row that has no fill of its own.
        const auto onTrack = ui_test::pixel (image, 636, 56 + 22 + 3 * 19 + 5);
        // The sample point is y = 56 + 22 + 57 + 5 = 140, inside row 3. Any colour there that is
        // not near BG_COL counts as a drawn bar.
        EXPECT_EQ (! ui_test::near (onTrack, BG_COL), c.bar) << c.category << " " << onTrack.toDisplayString (true);
    }
}

TEST_F (PresetBrowserTests, InfoShowsFactoryTypeAndTheFooterCountsTheWholeList)
{
    addUserPresets (11); // 109 factory presets + 11
    browser().refresh();
    // The footer counts this whole list of 120, not the selected category.
    ASSERT_EQ (processor.presetManager.presets.size(), 120u);
    openBrowser();
    EXPECT_EQ (browser().getInfoTexts(), juce::StringArray ("select a patch"));

    // Three Downs from none select patch 2 of BASS. The ASSERT ties that patch to presets[2], so
    // its 1-based footer position is #3.
    pressKeys (juce::KeyPress::downKey, 3);
    ASSERT_EQ (browser().getPatches()[2], 2);
    const auto& factory = processor.presetManager.presets[2];
    // A factory entry shows the NAME, CATEGORY and TYPE pairs, with TYPE taken from subCategory,
    // followed by the footer.
    EXPECT_EQ (browser().getInfoTexts(), juce::StringArray (juce::Array<juce::String> {
                                              "NAME", factory.name, "CATEGORY", "BASS", "TYPE", factory.subCategory,
                                              "#3 of 120" }));
    ui_test::writePng (snapshot(), "browser-factory-info.png");

    selectCategory ("USER");
    // Up from none selects the last USER patch: P10 of the eleven P00..P10, which is also entry
    // 120 of the whole list. A user entry has no TYPE pair.
    key (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (browser().getInfoTexts(), juce::StringArray ({ "NAME", "P10", "CATEGORY", "USER", "#120 of 120" }));
    ui_test::writePng (snapshot(), "browser-user-info.png");
}

// The embedded bank is always there, so an empty list is reached by the patch list of a list that has emptied.
TEST_F (PresetBrowserTests, AnEmptyPatchListHandlesNoKeysAndSelectsNothing)
{
    openBrowser();
    // Clearing presets after the browser opened leaves its lists stale until a category click
    // rebuilds the patch list from the now empty presets.
    processor.presetManager.presets.clear();
    window().click (categoryRow (1));
    ASSERT_TRUE (browser().getPatches().empty());

    // With no patches, Up, Down and Return are all refused, and nothing becomes selected.
    for (const int keyCode : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
        EXPECT_FALSE (key (juce::KeyPress (keyCode))) << keyCode;
    EXPECT_EQ (browser().getSelectedPatch(), -1);
    EXPECT_EQ (browser().getInfoTexts(), juce::StringArray ("select a patch"));
    // A wheel event over an empty column must leave its scroll at 0.
    window().wheel (inPatchColumn, -1.0f);
    EXPECT_EQ (browser().getPatchScroll(), 0);
    ui_test::snapshot (*editor); // paints without touching the emptied list
}

TEST_F (PresetBrowserTests, NewPresetCreatesInitUnderUser)
{
    // There is no USER category before the first user preset, so it must appear once New Preset
    // writes one.
    ASSERT_EQ (browser().getCategories().indexOf ("USER"), -1);
    openBrowser();
    window().click (button ("+ New Preset"));

    EXPECT_FALSE (browser().isVisible());
    EXPECT_TRUE (userPresetFile ("Init").existsAsFile());
    EXPECT_EQ (stripText(), "USER  /  Init");

    // When the browser opens again it lists the new file under USER as its only patch.
    openBrowser();
    selectCategory ("USER");
    ASSERT_EQ (browser().getPatches().size(), 1u);
    EXPECT_EQ (processor.presetManager.presets[(size_t) browser().getPatches()[0]].name, "Init");
}

// "+ New Preset" replaces an "Init" file silently only while it holds what "+ New Preset" writes; the user's own sound
// saved as "Init" is replaced only on Overwrite, and Cancel (Return) leaves the file, the sound and the browser.
TEST_F (PresetBrowserTests, NewPresetAsksBeforeReplacingTheUsersOwnInit)
{
    const auto init = userPresetFile ("Init");
    // The first pass writes Init. The second finds a file that holds exactly what New Preset
    // writes and replaces it without a question.
    for (int twice = 0; twice < 2; ++twice)
    {
        openBrowser();
        window().click (button ("+ New Preset"));
        EXPECT_TRUE (dialogs.questions.empty()) << twice;
        EXPECT_FALSE (browser().isVisible());
    }
    // The bytes that New Preset writes, kept so that the Overwrite below can be checked against
    // them.
    const auto initBytes = init.loadFileAsString();

    // Saving a changed cutoff as Init makes the file the user's own sound, no longer what New
    // Preset writes.
    setParam ("filter_cutoff", 900.0f);
    ASSERT_TRUE (writePreset (init, "Init"));
    const auto ownBytes = init.loadFileAsString();
    openBrowser();
    window().click (button ("+ New Preset"));
    ASSERT_EQ (dialogs.questions.size(), 1u);
    const auto& question = dialogs.questions[0].question;
    EXPECT_EQ (question.title, "File already exists");
    EXPECT_EQ (question.text, "There's already a file called: " + init.getFullPathName()
                                  + "\n\nIt holds the preset \"Init\". Are you sure you want to overwrite it?");
    // Return answers no, so a stray Return keeps the user's file.
    EXPECT_EQ (question.returnKey, EditorDialogs::ReturnKey::no);
    const auto strip = stripText();
    // Answering no must leave the file, the sound, the browser and the strip as they were.
    dialogs.answerQuestion (false);
    EXPECT_EQ (init.loadFileAsString(), ownBytes);
    EXPECT_FLOAT_EQ (param ("filter_cutoff"), 900.0f);
    EXPECT_TRUE (browser().isVisible());
    EXPECT_EQ (stripText(), strip);

    window().click (button ("+ New Preset"));
    ASSERT_EQ (dialogs.questions.size(), 2u);
    dialogs.answerQuestion (true);
    EXPECT_EQ (init.loadFileAsString(), initBytes);
    // Overwrite writes the Init bytes again and applies Init's sound, whose cutoff is 20000.
    EXPECT_FLOAT_EQ (param ("filter_cutoff"), 20000.0f);
    EXPECT_FALSE (browser().isVisible());
    EXPECT_EQ (stripText(), "USER  /  Init");
}

TEST_F (PresetBrowserTests, ExportCopiesUserPresetsAndAsksBeforeReplacingOnes)
{
    openBrowser();
    window().click (button ("Export User Presets"));
    // The chooser is captured rather than shown; its request holds what the real chooser would be
    // opened with.
    ASSERT_EQ (dialogs.choosers.size(), 1u);
    const auto& request = dialogs.choosers[0].request;
    EXPECT_EQ (request.title, "Export User Presets");
    EXPECT_EQ (request.initialFileOrDirectory, juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectDirectories);
    EXPECT_FALSE (request.useNativeDialog);

    // Nothing is under USER yet, so the export copies nothing but still reports a count of 0.
    dialogs.answer ({ scratch });
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0], std::make_pair (juce::String ("Export Complete"),
                                                    juce::String ("Exported 0 user presets.")));

    // Two USER presets, one of them in the folder as another file; another user category is not exported.
    addUserPresets (2);
    addUserPresets (1, "MINE");
    browser().refresh();
    // A file with P00's export name but other contents, so exactly one preset collides.
    const auto existing = scratch.getChildFile ("P00.rqpreset");
    existing.replaceWithText ("keep me");

    window().click (button ("Export User Presets"));
    dialogs.answer ({ scratch });
    ASSERT_EQ (dialogs.questions.size(), 1u);
    const auto& question = dialogs.questions[0].question;
    EXPECT_EQ (question.title, "Replace Exported Presets?");
    EXPECT_EQ (question.text, "1 of the user presets already have a file of the same name in\n" + scratch.getFullPathName()
                                  + "\nand those files differ from them.\n\nReplace all of them with the current "
                                    "presets, or skip all of them?");
    EXPECT_EQ (question.yesButton, "Replace All");
    EXPECT_EQ (question.noButton, "Skip All");
    EXPECT_EQ (question.returnKey, EditorDialogs::ReturnKey::no);
    // After Skip All, P00's file keeps its text, P01 is copied, and the folder holds only those
    // two files. The MINE preset is not exported.
    dialogs.answerQuestion (false);
    EXPECT_EQ (dialogs.messages.back().second, "Exported 1 user presets.\n1 copied, 1 skipped (left as they were).");
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_TRUE (scratch.getChildFile ("P01.rqpreset").hasIdenticalContentTo (userPresetFile ("P01")));
    EXPECT_EQ (scratch.getNumberOfChildFiles (juce::File::findFiles), 2);

    // Cancelled, or a file chosen: nothing is exported and nothing shown.
    for (const auto& answer : { juce::Array<juce::File>(), juce::Array<juce::File> { existing } })
    {
        window().click (button ("Export User Presets"));
        dialogs.answer (answer);
    }
    EXPECT_EQ (dialogs.messages.size(), 2u);
    EXPECT_EQ (dialogs.questions.size(), 1u);
}

// The backup of an edited preset is brought up to date when the user says so; unchanged ones count as up to date.
TEST_F (PresetBrowserTests, ExportAgainAfterAnEditReplacesTheStaleBackup)
{
    setParam ("filter_cutoff", 800.0f);
    writePreset (userPresetFile ("My Lead"), "My Lead");
    writePreset (userPresetFile ("Other"), "Other");
    browser().refresh();
    // Opens the browser, clicks Export and answers the chooser with scratch each time it is
    // called.
    const auto exportOnce = [this] {
        openBrowser();
        window().click (button ("Export User Presets"));
        dialogs.answer ({ scratch });
    };

    exportOnce();
    EXPECT_EQ (dialogs.messages.back().second, "Exported 2 user presets.");
    // The second export meets identical copies: no question is asked, and both presets count as up
    // to date.
    exportOnce();
    EXPECT_TRUE (dialogs.questions.empty());
    EXPECT_EQ (dialogs.messages.back().second, "Exported 0 user presets.\n2 already up to date.");

    // Only My Lead changes on disk, so its backup is stale and Other's is not.
    setParam ("filter_cutoff", 2500.0f);
    writePreset (userPresetFile ("My Lead"), "My Lead");
    exportOnce();
    ASSERT_EQ (dialogs.questions.size(), 1u);
    dialogs.answerQuestion (true);
    EXPECT_EQ (dialogs.messages.back().second, "Exported 1 user presets.\n1 replaced, 1 already up to date.");
    // The space in the preset's name becomes an underscore in the exported file name.
    const auto exported = scratch.getChildFile ("My_Lead.rqpreset");
    EXPECT_TRUE (exported.hasIdenticalContentTo (userPresetFile ("My Lead")));
    EXPECT_EQ (scratch.getNumberOfChildFiles (juce::File::findFiles), 2) << "no temporary file left";
}

TEST_F (PresetBrowserTests, NewPresetThatCannotBeSavedSaysWhy)
{
    userFolder().createDirectory();
    // A plain file named USER sits where the category folder must go, so that folder cannot be
    // created.
    const auto blocked = userFolder().getChildFile ("USER");
    blocked.replaceWithText ("not a folder");
    openBrowser();
    window().click (button ("+ New Preset"));

    EXPECT_FALSE (browser().isVisible());
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0], std::make_pair (juce::String ("Preset Not Saved"),
                                                    "The preset was not saved: the folder\n" + blocked.getFullPathName()
                                                        + "\ncannot be created."));
    EXPECT_EQ (blocked.loadFileAsString(), "not a folder");
    EXPECT_FLOAT_EQ (param ("filter_cutoff"), 20000.0f) << "the Init sound is applied all the same";
    EXPECT_EQ (stripText(), "USER  /  Init") << "the strip names what plays";

    openBrowser();
    selectCategory ("USER");
    ASSERT_EQ (browser().getPatches().size(), 1u) << "listed until another preset is loaded";
    EXPECT_EQ (processor.presetManager.presets[(size_t) browser().getPatches()[0]].name, "Init");
}

// A pick or a step onto a preset that cannot be loaded says which and why; the sound, the strip and the current
// entry stay on what plays, and stepping on goes past it.
TEST_F (PresetBrowserTests, APresetThatFailsToLoadSaysWhyAndTheStripKeepsThePlayingSound)
{
    // Three USER presets, P00..P02. Clicking P00 loads it, so P00 is what plays.
    addUserPresets (3);
    browser().refresh();
    openBrowser();
    selectCategory ("USER");
    window().click (patchRow (0));
    ASSERT_EQ (stripText(), "USER  /  P00");
    const int playing = processor.presetManager.currentIndex;
    const auto broken = userPresetFile ("P01");
    // Builds the single warning expected for P01, with the given reason appended.
    const auto warning = [&broken] (const juce::String& why) {
        return std::make_pair (juce::String ("Preset Not Loaded"),
                               "The preset \"P01\" could not be loaded: the file\n" + broken.getFullPathName() + "\n" + why);
    };

    // Each case breaks P01 in one way before it is clicked. The cases run in order, so the last
    // one leaves P01 deleted for the steps below.
    const struct
    {
        const char* what;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        { "damaged", [&] { broken.replaceWithText ("<Parameters"); }, "is damaged or is not a preset." },
        { "too large", [&] { broken.replaceWithText (juce::String::repeatedString (" ", (int) PresetFile::maxDocumentBytes + 1)); },
          "is too large to be a preset." },
        { "vanished", [&] { broken.deleteFile(); }, "is missing." },
    };
    // A cutoff set after P00 loaded, so any load would show as a change in the values compared
    // below.
    setParam ("filter_cutoff", 1234.0f);
    const auto before = allParameterValues();
    for (const auto& c : cases)
    {
        c.make();
        dialogs.messages.clear();
        openBrowser();
        selectCategory ("USER");
        window().click (patchRow (1));
        EXPECT_FALSE (browser().isVisible()) << c.what;
        // Each failed click gives exactly one message, the one built by warning.
        EXPECT_EQ (dialogs.messages, decltype (dialogs.messages) (1, warning (c.why))) << c.what;
        EXPECT_EQ (stripText(), "USER  /  P00") << c.what;
        EXPECT_EQ (processor.presetManager.currentIndex, playing) << c.what;
        EXPECT_EQ (allParameterValues(), before) << c.what;
    }

    dialogs.messages.clear();
    // P01 is still missing, so stepping on from P00 warns and stays on P00.
    window().click (button (">"));
    EXPECT_EQ (dialogs.messages, decltype (dialogs.messages) (1, warning ("is missing.")));
    EXPECT_EQ (stripText(), "USER  /  P00");
    EXPECT_EQ (allParameterValues(), before);
    window().click (button (">"));
    EXPECT_EQ (stripText(), "USER  /  P02") << "the next step goes past the one that failed";
    // Stepping back from P02 lands on the missing P01 again. This gives the second warning, and
    // the strip stays on P02.
    window().click (button ("<"));
    EXPECT_EQ (stripText(), "USER  /  P02");
    window().click (button ("<"));
    EXPECT_EQ (stripText(), "USER  /  P00");
    EXPECT_EQ (dialogs.messages.size(), 2u);

    // The real warning, as the user sees it.
    EditorDialogs::messageHook = nullptr;
    // With the hook cleared, the warning is a real AlertWindow. Stepping on from P00 onto the
    // missing P01 raises it.
    window().click (button (">"));
    ui_test::waitUntil ([] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; });
    auto* shown = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getName(), "Preset Not Loaded");
    ui_test::writePng (shown->createComponentSnapshot (shown->getLocalBounds()), "preset-not-loaded.png");
    // The first button found in the alert is taken as its OK button.
    auto* ok = ui_test::findFirst<juce::Button> (*shown, [] (juce::Button&) { return true; });
    ASSERT_NE (ok, nullptr);
    ui_test::clickInWindow (*shown, *ok);
    ui_test::waitUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (PresetBrowserTests, ExportAnsweredAfterTheEditorHasGoneDoesNothing)
{
    // The editor closes while its chooser is still pending. The late answer must neither write
    // into scratch nor post a message.
    addUserPresets (1);
    browser().refresh();
    openBrowser();
    window().click (button ("Export User Presets"));
    closeEditor();

    dialogs.answer ({ scratch });
    EXPECT_TRUE (dialogs.messages.empty());
    EXPECT_EQ (scratch.getNumberOfChildFiles (juce::File::findFiles), 0);
}
