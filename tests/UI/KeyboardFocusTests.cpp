// Where the keys go: only to the control the user last clicked or tabbed to. A click anywhere else (a knob, a
// fader, a display, a panel's background, a caption) leaves no control with the keyboard, and the editor uses
// none of the keys, so a host's own keys keep working.
#include "PanelProbe.h"
#include "PresetUiFixture.h"

#include "UI/EditorKeyboardFocus.h"
#include "UI/EnvelopeSection.h"
#include "UI/FXSection.h"
#include "UI/FilterSection.h"
#include "UI/LFOSection.h"
#include "UI/MacroSection.h"
#include "UI/ModMatrixSection.h"
#include "UI/OscSection.h"
#include "UI/WavetableDisplay.h"

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <tuple>
#include <typeinfo>

namespace
{
juce::String describe (const juce::Component* component)
{
    if (component == nullptr)
        return "nothing";
    juce::String text = typeid (*component).name();
    if (auto* button = dynamic_cast<const juce::Button*> (component))
        text << " '" << button->getButtonText() << "'";
    if (auto* label = dynamic_cast<const juce::Label*> (component))
        text << " '" << label->getText() << "'";
    if (component->getComponentID().isNotEmpty())
        text << " id '" << component->getComponentID() << "'";
    return text;
}

juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

// The editor's holder has the focus: no control has it, and the keys go on to the host.
bool noControlHasTheKeys() { return dynamic_cast<EditorKeyboardFocus*> (focused()) != nullptr; }

bool isOrIsInsideComboBox (const juce::Component* component)
{
    for (; component != nullptr; component = component->getParentComponent())
        if (dynamic_cast<const juce::ComboBox*> (component) != nullptr)
            return true;
    return false;
}

using ui_test::openMenus;

// What a key could flip without touching a parameter: a button's state, a tab's page, the matrix.
juce::StringArray controlStates (juce::Component& editor)
{
    juce::StringArray states;
    ui_test::forEachDescendant (editor, [&] (juce::Component& c) {
        juce::String state = describe (&c) + (c.isVisible() ? " shown" : " hidden");
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            state << (button->getToggleState() ? " on" : " off");
        states.add (state);
    });
    return states;
}

// The states in `now` that differ from those `before`.
juce::StringArray differences (const juce::StringArray& before, const juce::StringArray& now)
{
    juce::StringArray flipped;
    for (int i = 0; i < juce::jmax (now.size(), before.size()); ++i)
        if (now[i] != before[i])
            flipped.add (before[i] + " became " + now[i]);
    return flipped;
}

using PanelFinder = std::function<juce::Component* (juce::Component& editor)>;

template <typename Panel>
PanelFinder nth (size_t index)
{
    return [index] (juce::Component& editor) -> juce::Component* {
        std::vector<Panel*> found;
        ui_test::forEachDescendant (editor, [&] (juce::Component& c) {
            if (auto* panel = dynamic_cast<Panel*> (&c))
                found.push_back (panel);
        });
        return index < found.size() ? found[index] : nullptr;
    };
}

struct Panel
{
    const char* name;
    PanelFinder find;
    const char* caption;
    juce::Rectangle<int> area {}; // in the panel's coordinates; empty: all of it
    bool needsMatrix = false;
};

enum class Press
{
    background,
    caption,
    knobAfterCombo
};

void PrintTo (const Panel& panel, std::ostream* out) { *out << panel.name; }
void PrintTo (Press press, std::ostream* out) { *out << static_cast<int> (press); }

using Case = std::tuple<Panel, Press>;

std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    static const char* const presses[] = { "Background", "Caption", "KnobAfterItsMenu" };
    return std::string (std::get<0> (info.param).name) + presses[static_cast<int> (std::get<1> (info.param))];
}

const juce::Array<juce::KeyPress> navigationKeys { juce::KeyPress (juce::KeyPress::upKey),
                                                   juce::KeyPress (juce::KeyPress::downKey),
                                                   juce::KeyPress (juce::KeyPress::leftKey),
                                                   juce::KeyPress (juce::KeyPress::rightKey),
                                                   juce::KeyPress (juce::KeyPress::returnKey),
                                                   juce::KeyPress (juce::KeyPress::spaceKey) };
} // namespace

// The preset bench for its parameter read-out and its caught dialogs. Its key() would hand the window the focus
// first, so the keys here go straight to the window: each test process has a display of its own.
class KeyboardFocusTests : public PresetUiFixture
{
protected:
    void SetUp() override
    {
        PresetUiFixture::SetUp();
        showInActiveWindow();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        ui_test::waitUntil ([] { return openMenus() == 0; });
        PresetUiFixture::TearDown();
    }

    ui_test::Desktop& window() { return *desktop; }

    juce::Point<int> centreOf (juce::Component& component) const
    {
        return ui_test::boundsIn (*editor, component).getCentre();
    }

    // The parameters, other than `except`, whose value differs from `before`.
    juce::StringArray changedSince (const std::map<juce::String, float>& before, const juce::String& except = {}) const
    {
        juce::StringArray changed;
        for (const auto& [id, value] : allParameterValues())
            if (id != except && before.at (id) != value)
                changed.add (id + " " + juce::String (before.at (id)) + " -> " + juce::String (value));
        return changed;
    }

    // The keys reach whatever holds the focus; every one of them must leave sound, dialogs and controls alone,
    // and none of them is used, so a host gets them all.
    void expectKeysChangeNothing (const juce::String& after)
    {
        const auto parameters = allParameterValues();
        const auto states = controlStates (*editor);
        const auto strip = stripText();

        // Checked after each key on its own: Up then Down on a menu would step it away and back.
        for (const auto& keyPress : navigationKeys)
        {
            const auto name = keyPress.getTextDescription();
            const auto* target = focused();
            EXPECT_FALSE (window().key (keyPress)) << name << " after " << after << " was used by " << describe (target);
            ui_test::deliverPostedMessages();

            const auto changed = changedSince (parameters);
            EXPECT_TRUE (changed.isEmpty()) << name << " after " << after << ": " << changed.joinIntoString (", ");
            const auto flipped = differences (states, controlStates (*editor));
            EXPECT_TRUE (flipped.isEmpty()) << name << " after " << after << ": " << flipped.joinIntoString (", ");
            EXPECT_TRUE (dialogs.choosers.empty()) << name << " after " << after << " opened a chooser";
            EXPECT_TRUE (dialogs.messages.empty()) << name << " after " << after << " showed a message";
            EXPECT_TRUE (dialogs.questions.empty()) << name << " after " << after << " asked a question";
            EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0)
                << name << " after " << after << " opened a menu or a dialog";
            EXPECT_FALSE (browser().isVisible()) << name << " after " << after << " opened the browser";
            EXPECT_EQ (stripText(), strip) << name << " after " << after << " stepped the preset";
            if (HasFailure())
                return;
        }
    }

    // A click the way the user uses a menu: it opens, Down moves to the next item and Return picks it.
    void useMenu (juce::ComboBox& combo)
    {
        window().click (combo);
        ui_test::waitUntil ([] { return openMenus() == 1; });
        ASSERT_EQ (openMenus(), 1) << "the menu did not open";
        window().key (juce::KeyPress (juce::KeyPress::downKey));
        window().key (juce::KeyPress (juce::KeyPress::returnKey));
        ui_test::waitUntil ([this, &combo] { return openMenus() == 0 && focused() == &combo; });
        ASSERT_EQ (openMenus(), 0) << "the menu did not close";
        ASSERT_EQ (focused(), &combo) << "a menu just used has the keys, but " << describe (focused()) << " has them";
    }
};

class KeyboardFocusTable : public KeyboardFocusTests, public ::testing::WithParamInterface<Case>
{
protected:
    // The panel's own controls of one kind that show inside its area.
    template <typename ComponentType>
    std::vector<ComponentType*> showingIn (const Panel& panel, juce::Component& component) const
    {
        const auto area = panel.area.isEmpty() ? component.getLocalBounds() : panel.area;
        std::vector<ComponentType*> found;
        for (auto* child : ui_test::childrenOf<ComponentType> (component))
            if (child->isShowing() && area.contains (child->getBounds()))
                found.push_back (child);
        return found;
    }

    // A point of the panel's area where a click meets the panel itself, as near the middle as there is one.
    static std::optional<juce::Point<int>> backgroundOf (const Panel& panel, juce::Component& component)
    {
        const auto area = panel.area.isEmpty() ? component.getLocalBounds() : panel.area;
        std::optional<juce::Point<int>> best;
        for (int y = area.getY() + 2; y < area.getBottom() - 2; y += 3)
            for (int x = area.getX() + 2; x < area.getRight() - 2; x += 3)
                if (const juce::Point<int> p (x, y); component.getComponentAt (p) == &component)
                    if (! best || p.getDistanceFrom (area.getCentre()) < best->getDistanceFrom (area.getCentre()))
                        best = p;
        return best;
    }
};

TEST_P (KeyboardFocusTable, APressOutsideAnyControlLeavesTheKeysToNoControl)
{
    const auto& [panel, press] = GetParam();
    if (panel.needsMatrix)
    {
        window().click (button ("MATRIX"));
        ui_test::waitForTimers();
    }
    auto* component = panel.find (*editor);
    ASSERT_NE (component, nullptr);
    ASSERT_TRUE (component->isShowing());

    juce::String pressed;
    juce::Point<int> where;
    if (press == Press::background)
    {
        const auto point = backgroundOf (panel, *component);
        ASSERT_TRUE (point.has_value()) << "no background to click";
        where = editor->getLocalPoint (component, *point);
        pressed = "a click on the background at " + where.toString();
    }
    else if (press == Press::caption)
    {
        juce::Label* caption = nullptr;
        for (auto* label : showingIn<juce::Label> (panel, *component))
            if (caption == nullptr && label->getText() == panel.caption)
                caption = label;
        ASSERT_NE (caption, nullptr) << "no caption " << panel.caption;
        where = centreOf (*caption);
        pressed = juce::String ("a click on the caption ") + panel.caption;
    }
    else
    {
        auto combos = showingIn<juce::ComboBox> (panel, *component);
        if (combos.empty()) // a panel without a menu of its own: the filter's
            combos = ui_test::childrenOf<juce::ComboBox> (*nth<FilterSection> (0) (*editor));
        ASSERT_FALSE (combos.empty());
        useMenu (*combos.front());
        if (HasFatalFailure())
            return;
        const auto knobs = showingIn<juce::Slider> (panel, *component);
        ASSERT_FALSE (knobs.empty()) << "no knob";
        where = centreOf (*knobs.front());
        pressed = "a click on " + describe (knobs.front()) + " after a choice in " + describe (combos.front());
    }

    const auto before = allParameterValues();
    window().click (where);
    EXPECT_TRUE (changedSince (before).isEmpty()) << pressed << " changed " << changedSince (before).joinIntoString (", ");
    EXPECT_TRUE (noControlHasTheKeys()) << pressed << " gave the keys to " << describe (focused());
    EXPECT_EQ (openMenus(), 0) << pressed << " opened a menu";

    expectKeysChangeNothing (pressed);
}

INSTANTIATE_TEST_SUITE_P (
    EveryPanel, KeyboardFocusTable,
    ::testing::Combine (
        ::testing::Values (Panel { "TopBar", [] (juce::Component& e) { return &e; }, "MASTER", EditorLayout::topBar() },
                           Panel { "Osc1", nth<OscSection> (0), "OSCILLATOR 1" },
                           Panel { "Osc2", nth<OscSection> (1), "OSCILLATOR 2" },
                           Panel { "Scanner", nth<WavetableDisplay> (0), "MIX" },
                           Panel { "Filter", nth<FilterSection> (0), "TYPE" },
                           Panel { "Envelope", nth<EnvelopeSection> (0), "F.CRV" },
                           Panel { "Matrix", nth<ModMatrixSection> (0), "01", {}, true },
                           Panel { "Lfo", nth<LFOSection> (0), "RATE" },
                           Panel { "SubAndCharacter", nth<MacroSection> (0), "SUB" },
                           Panel { "Effects", nth<FXSection> (0), "DISTORTION" }),
        ::testing::Values (Press::background, Press::caption, Press::knobAfterCombo)),
    caseName);

namespace
{
using SliderFinder = std::function<juce::Slider* (juce::Component& editor)>;

SliderFinder withId (const char* componentId)
{
    return [componentId] (juce::Component& editor) {
        return dynamic_cast<juce::Slider*> (ui_test::findById (editor, componentId));
    };
}

// For the sliders that carry no component ID: the panel's n-th slider.
template <typename Panel>
SliderFinder nthSliderOf (size_t index)
{
    return [index] (juce::Component& editor) -> juce::Slider* {
        auto* panel = ui_test::findFirst<Panel> (editor);
        if (panel == nullptr)
            return nullptr;
        const auto sliders = ui_test::childrenOf<juce::Slider> (*panel);
        return index < sliders.size() ? sliders[index] : nullptr;
    };
}

struct DraggedControl
{
    const char* name;
    SliderFinder find;
    const char* parameterId;
    bool needsMatrix = false;
};

void PrintTo (const DraggedControl& control, std::ostream* out) { *out << control.name; }
} // namespace

class KeyboardFocusDragTests : public KeyboardFocusTests, public ::testing::WithParamInterface<DraggedControl>
{
protected:
    // A drag with the button held, in a few steps.
    void drag (juce::Point<int> from, juce::Point<int> offset)
    {
        window().move (from);
        window().press (from);
        for (int step = 1; step <= 4; ++step)
            window().press (from + offset * step / 4);
        window().release (from + offset);
        ui_test::deliverPostedMessages();
    }
};

// The filter's menu is used first, as in "pick a type, then drag CUTOFF": the drag takes the keys from it.
TEST_P (KeyboardFocusDragTests, DraggingAControlTakesTheKeysFromTheMenuUsedBefore)
{
    const auto& control = GetParam();
    if (control.needsMatrix)
    {
        window().click (button ("MATRIX"));
        ui_test::waitForTimers();
    }
    useMenu (*ui_test::childrenOf<juce::ComboBox> (*nth<FilterSection> (0) (*editor)).front());
    if (HasFatalFailure())
        return;

    auto* slider = control.find (*editor);
    ASSERT_NE (slider, nullptr);
    ASSERT_TRUE (slider->isShowing());

    const auto before = allParameterValues();
    // Up for knobs and vertical faders, rightwards for the others.
    const auto offset = slider->isHorizontal() ? juce::Point<int> (30, 0) : juce::Point<int> (0, -30);
    drag (centreOf (*slider), offset);
    EXPECT_NE (allParameterValues().at (control.parameterId), before.at (control.parameterId))
        << "the drag did not reach the control";
    EXPECT_TRUE (changedSince (before, control.parameterId).isEmpty());
    EXPECT_TRUE (noControlHasTheKeys()) << describe (focused()) << " kept the keys";
    EXPECT_FALSE (isOrIsInsideComboBox (focused())) << describe (focused());

    expectKeysChangeNothing (juce::String ("a drag on ") + control.name);
    ui_test::writePng (snapshot(), juce::String ("focus-after-drag-") + control.name + ".png");
}

INSTANTIATE_TEST_SUITE_P (
    EveryPanel, KeyboardFocusDragTests,
    ::testing::Values (DraggedControl { "MasterKnob", withId ("master_volume"), "master_volume" },
                       DraggedControl { "Osc1Knob", withId ("osc1_position"), "osc1_position" },
                       DraggedControl { "Osc2Knob", withId ("osc2_level"), "osc2_level" },
                       DraggedControl { "ScannerMixFader", nthSliderOf<WavetableDisplay> (0), "osc_mix" },
                       DraggedControl { "FilterCutoffKnob", withId ("filter_cutoff"), "filter_cutoff" },
                       DraggedControl { "EnvelopeKnob", withId ("env2_attack"), "env2_attack" },
                       DraggedControl { "MatrixDepthFader", nthSliderOf<ModMatrixSection> (0), "mod1_depth", true },
                       DraggedControl { "LfoKnob", withId ("lfo1_depth"), "lfo1_depth" },
                       DraggedControl { "MacroKnob", nthSliderOf<MacroSection> (0), "sub_level" },
                       DraggedControl { "MacroFader", withId ("macro1"), "macro1" },
                       DraggedControl { "DistortionDriveKnob", withId ("fx1_param1"), "fx1_param1" }),
    [] (const ::testing::TestParamInfo<DraggedControl>& info) { return std::string (info.param.name); });

// The chosen control keeps its keys: a menu clicked, or reached with Tab, still steps with the arrows.
TEST_F (KeyboardFocusTests, AMenuClickedOrTabbedToKeepsItsArrowKeys)
{
    auto& typeBox = *ui_test::childrenOf<juce::ComboBox> (*nth<FilterSection> (0) (*editor)).front();
    const auto type = param ("filter_type");
    useMenu (typeBox);
    const auto picked = param ("filter_type");
    EXPECT_NE (picked, type) << "the menu's choice did not arrive";
    EXPECT_TRUE (window().key (juce::KeyPress (juce::KeyPress::downKey)));
    ui_test::deliverPostedMessages(); // a menu tells its listeners asynchronously
    EXPECT_NE (param ("filter_type"), picked);

    // From no control, Tab walks the controls until it reaches the menu.
    window().click (centreOf (byId ("filter_cutoff")));
    ASSERT_TRUE (noControlHasTheKeys()) << describe (focused());
    for (int presses = 0; presses < 200 && focused() != &typeBox; ++presses)
        window().key (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_EQ (focused(), &typeBox) << "Tab never reached the filter's menu";
    const auto tabbed = param ("filter_type");
    EXPECT_TRUE (window().key (juce::KeyPress (juce::KeyPress::upKey)));
    ui_test::deliverPostedMessages();
    EXPECT_NE (param ("filter_type"), tabbed);

    // Shift-Tab from no control goes to the last control, and back again from the first.
    window().click (centreOf (byId ("filter_cutoff")));
    window().key (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    const auto* last = focused();
    EXPECT_TRUE (last != nullptr && ! noControlHasTheKeys() && last->getWantsKeyboardFocus()) << describe (last);
}

// Something must hold the focus while the table menu is open, or the menu closes itself at once.
TEST_F (KeyboardFocusTests, TheWaveScannersTableMenuStaysOpenWithNoControlFocused)
{
    auto& display = *nth<WavetableDisplay> (0) (*editor);
    window().click (editor->getLocalPoint (&display, display.getLocalBounds().getCentre()));
    ASSERT_TRUE (noControlHasTheKeys()) << describe (focused());
    window().click (editor->getLocalPoint (&display, juce::Point<int> (50, 27)));
    ui_test::waitForTimers (4, 50); // the menu looks at the focus at 20 Hz
    EXPECT_EQ (openMenus(), 1) << "the table menu closed by itself";
    window().key (juce::KeyPress (juce::KeyPress::escapeKey));
    ui_test::waitUntil ([] { return openMenus() == 0; });
    EXPECT_EQ (openMenus(), 0);
    EXPECT_EQ (param ("osc1_table"), 0.0f);
}

// Closing the browser hands its keys to no control behind it.
TEST_F (KeyboardFocusTests, TheBrowserClosedLeavesTheKeysToNoControl)
{
    openBrowser();
    ASSERT_TRUE (browser().hasKeyboardFocus (true));
    EXPECT_TRUE (window().key (juce::KeyPress (juce::KeyPress::escapeKey)));
    ui_test::deliverPostedMessages();
    ASSERT_FALSE (browser().isVisible());
    EXPECT_TRUE (noControlHasTheKeys()) << describe (focused());
    expectKeysChangeNothing ("the browser closed");
}

// While the browser shows, the keys stay inside it whatever the user presses: runs of Tab or Shift-Tab of any
// length come back to the browser, never to a control behind the veil. The arrows keep the browser's meaning
// (Up and Down move its selection and load nothing), Space does nothing, and Escape closes it.
class BrowserKeysTable : public KeyboardFocusTests, public ::testing::WithParamInterface<bool>
{
protected:
    juce::KeyPress tab() const
    {
        return juce::KeyPress (juce::KeyPress::tabKey, GetParam() ? juce::ModifierKeys::shiftModifier : 0, 0);
    }

    // The browser's selection after Up or Down, from its keys table.
    int selectionAfter (int step) const
    {
        const auto count = static_cast<int> (browserPatchCount());
        const auto selected = const_cast<BrowserKeysTable*> (this)->browser().getSelectedPatch();
        return step < 0 ? (selected > 0 ? selected : count) - 1 : (selected + 1) % count;
    }

    size_t browserPatchCount() const { return const_cast<BrowserKeysTable*> (this)->browser().getPatches().size(); }

    bool keysAreInTheBrowser() { return browser().isVisible() && browser().hasKeyboardFocus (true); }

    // The controls' states in any order: opening the browser brings it to the front.
    juce::StringArray sortedStates()
    {
        auto states = controlStates (*editor);
        states.sort (false);
        return states;
    }
};

TEST_P (BrowserKeysTable, NoRunOfTabsTakesTheKeysBehindTheOpenBrowser)
{
    const auto parameters = allParameterValues();
    const auto closedStates = sortedStates();
    for (int presses = 1; presses <= 40; ++presses)
    {
        const auto run = juce::String (presses) + (GetParam() ? " Shift-Tabs" : " Tabs");
        openBrowser();
        ASSERT_GT (browserPatchCount(), 1u);
        const auto openStates = sortedStates();
        for (int i = 1; i <= presses; ++i)
        {
            window().key (tab());
            ASSERT_TRUE (keysAreInTheBrowser()) << "after " << i << " of " << run << " " << describe (focused())
                                                << " has the keys";
        }

        for (const auto code : { juce::KeyPress::leftKey, juce::KeyPress::rightKey, juce::KeyPress::spaceKey,
                                 juce::KeyPress::downKey, juce::KeyPress::upKey })
        {
            const juce::KeyPress keyPress (code);
            const auto expected = code == juce::KeyPress::downKey ? selectionAfter (1)
                                : code == juce::KeyPress::upKey   ? selectionAfter (-1)
                                                                  : browser().getSelectedPatch();
            window().key (keyPress);
            ASSERT_TRUE (ui_test::deliverPostedMessages());
            const auto after = keyPress.getTextDescription() + " after " + run;
            EXPECT_EQ (browser().getSelectedPatch(), expected) << after;
            EXPECT_TRUE (keysAreInTheBrowser()) << after << ": " << describe (focused()) << " has the keys";
            EXPECT_TRUE (changedSince (parameters).isEmpty()) << after << ": " << changedSince (parameters).joinIntoString (", ");
            EXPECT_TRUE (differences (openStates, sortedStates()).isEmpty())
                << after << ": " << differences (openStates, sortedStates()).joinIntoString (", ");
            EXPECT_EQ (openMenus(), 0) << after;
        }

        EXPECT_TRUE (window().key (juce::KeyPress (juce::KeyPress::escapeKey))) << run;
        ASSERT_TRUE (ui_test::deliverPostedMessages());
        EXPECT_FALSE (browser().isVisible()) << "Escape after " << run << " closed the browser";
        EXPECT_TRUE (noControlHasTheKeys()) << "after " << run << ", " << describe (focused()) << " has the keys";
        EXPECT_TRUE (changedSince (parameters).isEmpty()) << run << ": " << changedSince (parameters).joinIntoString (", ");
        EXPECT_TRUE (differences (closedStates, sortedStates()).isEmpty())
            << run << ": " << differences (closedStates, sortedStates()).joinIntoString (", ");
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P (BothWays, BrowserKeysTable, ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& info) {
                              return std::string (info.param ? "ShiftTab" : "Tab");
                          });

// Return after a run of Tabs loads the patch the browser selected, as it does before any Tab, and closes it.
TEST_F (KeyboardFocusTests, ReturnAfterTabsLoadsTheBrowsersSelection)
{
    auto& presetBrowser = openBrowser();
    for (int i = 0; i < 11; ++i)
        window().key (juce::KeyPress (juce::KeyPress::tabKey));
    window().key (juce::KeyPress (juce::KeyPress::downKey));
    window().key (juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_EQ (presetBrowser.getSelectedPatch(), 1);
    const auto index = presetBrowser.getPatches()[1];

    EXPECT_TRUE (window().key (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (ui_test::deliverPostedMessages());
    EXPECT_FALSE (presetBrowser.isVisible());
    EXPECT_EQ (processor.presetManager.currentIndex, index);
    EXPECT_TRUE (stripText().endsWith (processor.presetManager.presets[static_cast<size_t> (index)].name));
    EXPECT_TRUE (noControlHasTheKeys()) << describe (focused());
}

// Nothing behind the open browser keeps the keys: not the window when it is activated, not a control that takes
// them, not a click on the veil, which closes the browser.
TEST_F (KeyboardFocusTests, NothingBehindTheOpenBrowserIsHandedTheKeys)
{
    auto& presetBrowser = openBrowser();
    editor->grabKeyboardFocus(); // as the window does when it is activated again
    EXPECT_TRUE (presetBrowser.hasKeyboardFocus (false)) << describe (focused());
    // A control behind that takes the keys all the same, as one a dialog hands them back to: osc 1's MODE.
    ui_test::childrenOf<juce::ComboBox> (*nth<OscSection> (0) (*editor)).back()->grabKeyboardFocus();
    ASSERT_TRUE (ui_test::waitUntil ([&] { return presetBrowser.hasKeyboardFocus (false); })) << describe (focused());

    window().click ({ 40, 700 }); // the veil, over the effects panel
    EXPECT_FALSE (presetBrowser.isVisible());
    EXPECT_TRUE (noControlHasTheKeys()) << describe (focused());
}

// Should a control inside the browser take the keys (a button that wants them), Tab goes round the browser and
// that control, and the keys keep the browser's meaning there: Return loads the selection, never clicks.
TEST_F (KeyboardFocusTests, KeysOnAControlInsideTheBrowserKeepTheBrowsersMeaning)
{
    auto& presetBrowser = openBrowser();
    auto& newPreset = button ("+ New Preset");
    newPreset.setWantsKeyboardFocus (true);
    const auto parameters = allParameterValues();
    const auto userPresets = PresetManager::getUserPresetFolder().findChildFiles (juce::File::findFiles, true).size();

    for (int i = 0; i < 6; ++i)
    {
        window().key (juce::KeyPress (juce::KeyPress::tabKey));
        const auto* expected = i % 2 == 0 ? static_cast<juce::Component*> (&newPreset) : &presetBrowser;
        ASSERT_EQ (focused(), expected) << "Tab " << i + 1 << ": " << describe (focused());
    }
    window().key (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_EQ (focused(), &newPreset);

    EXPECT_TRUE (window().key (juce::KeyPress (juce::KeyPress::returnKey))) << "Return with no selection";
    window().key (juce::KeyPress (juce::KeyPress::spaceKey));
    ASSERT_TRUE (ui_test::deliverPostedMessages());
    EXPECT_TRUE (presetBrowser.isVisible());
    EXPECT_TRUE (changedSince (parameters).isEmpty()) << changedSince (parameters).joinIntoString (", ");
    EXPECT_EQ (PresetManager::getUserPresetFolder().findChildFiles (juce::File::findFiles, true).size(), userPresets)
        << "no new preset was made";

    EXPECT_TRUE (window().key (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (presetBrowser.getSelectedPatch(), 0);
    EXPECT_TRUE (window().key (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (ui_test::deliverPostedMessages());
    EXPECT_FALSE (presetBrowser.isVisible());
    EXPECT_EQ (processor.presetManager.currentIndex, presetBrowser.getPatches()[0]);

    openBrowser();
    newPreset.grabKeyboardFocus();
    EXPECT_TRUE (window().key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (presetBrowser.isVisible());
}
