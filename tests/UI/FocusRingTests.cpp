// Where the keys are shows on screen: a control that Tab or Shift-Tab gave the keys draws a focus ring while it
// holds them, one the mouse gave them to draws nothing new, and a control without the keys looks as it always did.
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

#include <algorithm>
#include <functional>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

juce::Image look (juce::Component& control) { return ui_test::snapshot (control); }

juce::Component* openDialog() { return juce::Component::getCurrentlyModalComponent(); }

// A key to the open dialog, its window first given the focus back as the user's click into it would.
void pressInDialog (const juce::KeyPress& key)
{
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    if (! dialog->hasKeyboardFocus (true))
        dialog->getPeer()->handleFocusGain();
    dialog->getPeer()->handleKeyPress (key);
}

// The pixels of `now` that differ from `before`, and how far inside the image's edge the deepest of them lies.
struct Difference
{
    int pixels = 0;
    int deepest = 0;
};

Difference compare (const juce::Image& before, const juce::Image& now)
{
    Difference difference;
    const int w = now.getWidth();
    const int h = now.getHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (before.getPixelAt (x, y) != now.getPixelAt (x, y))
            {
                ++difference.pixels;
                difference.deepest = juce::jmax (difference.deepest, juce::jmin (x, y, w - 1 - x, h - 1 - y));
            }
    return difference;
}

bool same (const juce::Image& a, const juce::Image& b)
{
    return a.getBounds() == b.getBounds() && compare (a, b).pixels == 0;
}

using Finder = std::function<juce::Component* (juce::Component& editor)>;

// The first button with this text, inside the first panel of that type (the editor itself when none is named).
template <typename Panel = juce::Component>
Finder buttonIn (const char* text)
{
    return [text] (juce::Component& editor) -> juce::Component* {
        juce::Component* panel = &editor;
        if constexpr (! std::is_same_v<Panel, juce::Component>)
            panel = ui_test::findFirst<Panel> (editor);
        return panel != nullptr ? ui_test::findButton (*panel, text) : nullptr;
    };
}

juce::Component* presetName (juce::Component& editor)
{
    return ui_test::findFirst<juce::TextButton> (editor, [] (juce::TextButton& b) {
        return b.getBounds() == EditorLayout::presetNameButton (EditorLayout::width);
    });
}

juce::Component* firstMatrixSwitch (juce::Component& editor)
{
    auto* matrix = ui_test::findFirst<ModMatrixSection> (editor);
    return matrix != nullptr ? ui_test::findFirst<juce::ToggleButton> (*matrix) : nullptr;
}

// The menu of this index among the panel's own menus.
template <typename Panel>
Finder menuIn (size_t index)
{
    return [index] (juce::Component& editor) -> juce::Component* {
        auto* panel = ui_test::findFirst<Panel> (editor);
        const auto menus = panel != nullptr ? ui_test::childrenOf<juce::ComboBox> (*panel) : std::vector<juce::ComboBox*>();
        return index < menus.size() ? menus[index] : nullptr;
    };
}

// How a menu that the click opened is closed; `none` for a control whose click opens no menu.
enum class MenuClose
{
    none,
    escape,
    clickOnTheMenuAgain,
    clickOnAnItem
};

struct Kind
{
    const char* name;
    Finder find;
    bool clickKeepsKeys; // false: its click opens the browser or a dialog, which take the keys
    bool needsMatrix = false;
    MenuClose close = MenuClose::none;
};

void PrintTo (const Kind& kind, std::ostream* out) { *out << kind.name; }
} // namespace

class FocusRingFixture : public PresetUiFixture
{
protected:
    void SetUp() override
    {
        PresetUiFixture::SetUp();
        showInActiveWindow();
    }

    ui_test::Desktop& window() { return *desktop; }

    void tab (bool forwards = true)
    {
        window().key (juce::KeyPress (juce::KeyPress::tabKey, forwards ? 0 : juce::ModifierKeys::shiftModifier, 0));
    }

    // A press on a knob leaves the keys to no control, as the user's click there does.
    void clickAKnob()
    {
        window().click (ui_test::boundsIn (*editor, byId ("filter_cutoff")).getCentre());
        ASSERT_NE (dynamic_cast<EditorKeyboardFocus*> (focused()), nullptr);
    }

    // Tab from no control until `control` has the keys.
    void tabTo (juce::Component& control)
    {
        clickAKnob();
        for (int presses = 0; presses < 300 && focused() != &control; ++presses)
            tab();
        ASSERT_EQ (focused(), &control) << "Tab never reached it";
    }

    // The open menu's window, once one has opened.
    static juce::Component* openMenu()
    {
        juce::Component* menu = nullptr;
        ui_test::waitUntil ([&menu] {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents() && menu == nullptr; ++i)
                if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
                    menu = c;
            return menu != nullptr;
        });
        return menu;
    }

    // Closes the menu that a click on `control` opened, as the user does.
    void closeMenu (MenuClose close, juce::Component& control)
    {
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr) << "the click opened no menu";
        switch (close)
        {
            case MenuClose::none: return;
            case MenuClose::escape: window().key (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case MenuClose::clickOnTheMenuAgain: window().click (control); break;
            case MenuClose::clickOnAnItem:
            {
                auto* item = ui_test::findFirst<juce::Component> (*menu, [] (juce::Component& c) {
                    return c.getWidth() > 0 && c.getHeight() > 0 && c.isShowing();
                });
                ASSERT_NE (item, nullptr) << "the menu shows no item";
                // A menu takes no click in its first moments, as a release meant for its opening would be one:
                // clicked again until it has taken one.
                juce::Component::SafePointer<juce::Component> stillOpen (menu);
                ui_test::waitUntil ([&stillOpen, item] {
                    if (stillOpen != nullptr && stillOpen->isShowing())
                        ui_test::clickInWindow (*stillOpen, *item);
                    return ui_test::openMenus() == 0;
                });
                break;
            }
        }
        ASSERT_TRUE (ui_test::waitUntil ([] { return ui_test::openMenus() == 0; })) << "the menu did not close";
        ui_test::deliverPostedMessages(); // the menu's result and the keys' return
    }

    // The control and what lies around it in the editor, for a person to look at.
    void photograph (juce::Component& control, const juce::String& name)
    {
        const auto area = ui_test::boundsIn (*editor, control).expanded (40, 24).getIntersection (editor->getLocalBounds());
        ui_test::writePng (snapshot().getClippedImage (area), "focus-ring-" + name + ".png");
    }
};

class KeyboardFocusRingTable : public FocusRingFixture, public ::testing::WithParamInterface<Kind>
{
};

TEST_P (KeyboardFocusRingTable, TabShowsTheKeysAndAClickDoesNot)
{
    const auto& kind = GetParam();
    if (kind.needsMatrix)
    {
        window().click (button ("MATRIX"));
        ui_test::waitForTimers();
    }
    auto* control = kind.find (*editor);
    ASSERT_NE (control, nullptr);
    ASSERT_TRUE (control->isShowing());

    clickAKnob();
    const auto withoutKeys = look (*control);

    tabTo (*control);
    if (HasFatalFailure())
        return;
    const auto tabbed = look (*control);
    photograph (*control, kind.name);
    EXPECT_TRUE (EditorKeyboardFocus::showsFocusRing (*control));
    const auto ring = compare (withoutKeys, tabbed);
    const auto w = control->getWidth();
    const auto h = control->getHeight();
    EXPECT_GE (ring.pixels, w + h) << "no ring round the control";
    EXPECT_LE (ring.deepest, 4) << "the ring reaches into the control's text";

    tab();
    EXPECT_NE (focused(), control);
    EXPECT_TRUE (same (look (*control), withoutKeys)) << "the keys gone, the control looks as it did";
    tab (false);
    ASSERT_EQ (focused(), control);
    EXPECT_TRUE (same (look (*control), tabbed)) << "Shift-Tab shows the ring as Tab does";

    if (! kind.clickKeepsKeys)
        return;
    window().click (*control);
    if (kind.close != MenuClose::none)
    {
        closeMenu (kind.close, *control);
        if (HasFatalFailure())
            return;
        photograph (*control, juce::String (kind.name) + "-closed");
    }
    ASSERT_EQ (focused(), control) << "the click gave the keys elsewhere";
    EXPECT_FALSE (EditorKeyboardFocus::showsFocusRing (*control));
    const auto clicked = look (*control);
    control->giveAwayKeyboardFocus();
    EXPECT_TRUE (same (clicked, look (*control))) << "a click that gave it the keys shows nothing of them";
}

INSTANTIATE_TEST_SUITE_P (
    EveryKind, KeyboardFocusRingTable,
    ::testing::Values (Kind { "PresetName", presetName, false },
                       Kind { "PreviousPreset", buttonIn ("<"), true },
                       Kind { "Save", buttonIn ("SAVE"), false },
                       Kind { "MidiMap", buttonIn ("MIDI MAP"), true },
                       Kind { "MatrixOn", buttonIn ("MATRIX"), true, true },
                       Kind { "SelectedTableFamily", buttonIn<OscSection> ("SIN"), true },
                       Kind { "TableFamily", buttonIn<OscSection> ("SAW"), true },
                       Kind { "SelectedFilterRoute", buttonIn<FilterSection> ("1+2"), true },
                       Kind { "FilterRoute", buttonIn<FilterSection> ("2"), true },
                       Kind { "EnvelopeTab", buttonIn<EnvelopeSection> ("AMP ENV"), true },
                       Kind { "LfoTab", buttonIn<LFOSection> ("LFO 2"), true },
                       Kind { "LfoSync", buttonIn<LFOSection> ("SYNC"), true },
                       Kind { "SubOctave", buttonIn<MacroSection> ("-1"), true },
                       Kind { "DelaySync", buttonIn<FXSection> ("SYNC"), true },
                       Kind { "MatrixSwitch", firstMatrixSwitch, true, true },
                       Kind { "MenuClosedWithEscape", menuIn<OscSection> (1), true, false, MenuClose::escape },
                       Kind { "MenuClickedAgain", menuIn<OscSection> (1), true, false, MenuClose::clickOnTheMenuAgain },
                       Kind { "MenuItemClicked", menuIn<OscSection> (1), true, false, MenuClose::clickOnAnItem },
                       Kind { "FilterMenuClickedAgain", menuIn<FilterSection> (0), true, false,
                              MenuClose::clickOnTheMenuAgain }),
    [] (const ::testing::TestParamInfo<Kind>& info) { return std::string (info.param.name); });

namespace
{
// The patch list's outline is amber all round: the browser shows it holds the keys. The list lies where the
// browser lays it out in the 1280-pixel editor.
bool patchListOutlined (const juce::Image& image)
{
    const juce::Rectangle<int> list { 270, 56, 368, 350 };
    int amber = 0;
    const auto count = [&image, &amber] (int x, int y) {
        const auto c = image.getPixelAt (x, y);
        amber += c.getRed() > 150 && c.getGreen() > 90 && c.getBlue() < 80 ? 1 : 0;
    };
    for (int x = list.getX(); x < list.getRight(); ++x)
    {
        count (x, list.getY());
        count (x, list.getBottom() - 1);
    }
    for (int y = list.getY(); y < list.getBottom(); ++y)
    {
        count (list.getX(), y);
        count (list.getRight() - 1, y);
    }
    return amber > (list.getWidth() + list.getHeight()) * 2 * 9 / 10;
}
} // namespace

class KeyboardFocusRingTests : public FocusRingFixture
{
};

// The open browser holds the keys for its patch list: the list shows them once a key moved them, not after a click.
TEST_F (KeyboardFocusRingTests, TheOpenBrowserShowsItsKeysOnlyAfterTheKeyboardMovedThem)
{
    auto& presetBrowser = openBrowser();
    ASSERT_TRUE (presetBrowser.hasKeyboardFocus (false));
    EXPECT_FALSE (patchListOutlined (snapshot())) << "opened by a click";

    tab(); // the keys stay in the browser
    ASSERT_TRUE (presetBrowser.hasKeyboardFocus (false));
    EXPECT_TRUE (patchListOutlined (snapshot())) << "after Tab";

    window().click ({ 190, 56 + 22 + 19 + 9 }); // the second category
    ASSERT_TRUE (presetBrowser.isVisible());
    EXPECT_EQ (presetBrowser.getSelectedCategory(), 1);
    EXPECT_FALSE (patchListOutlined (snapshot())) << "after a click inside the browser";

    window().key (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_FALSE (presetBrowser.isVisible());
    tabTo (*presetName (*editor));
    if (HasFatalFailure())
        return;
    window().key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (ui_test::waitUntil ([&] { return presetBrowser.isVisible(); }));
    const auto opened = snapshot();
    ui_test::writePng (opened, "focus-ring-browser.png");
    EXPECT_TRUE (patchListOutlined (opened)) << "opened from the keyboard";
}

// A dialog's buttons take no keys from a click: the one that Tab reaches shows them. Closed, the dialog hands the
// keys back to SAVE with the look they had there: a ring when SAVE was reached with Tab, none when it was clicked.
TEST_F (KeyboardFocusRingTests, DialogButtonsShowTheKeysAndSaveGetsThemBackAsItHadThem)
{
    auto& save = button ("SAVE");
    tabTo (save);
    if (HasFatalFailure())
        return;
    window().key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (ui_test::waitUntil ([] { return openDialog() != nullptr && openDialog()->isShowing(); }));
    auto& dialog = *openDialog();

    std::vector<std::pair<juce::Button*, juce::Image>> before;
    for (auto* child : dialog.getChildren())
        if (auto* dialogButton = dynamic_cast<juce::Button*> (child))
            before.emplace_back (dialogButton, look (*dialogButton));
    ASSERT_EQ (before.size(), 3u);
    pressInDialog (juce::KeyPress (juce::KeyPress::tabKey));
    const auto reached = std::find_if (before.begin(), before.end(), [] (const auto& b) { return b.first == focused(); });
    ASSERT_NE (reached, before.end()) << "Tab from the name goes to a button";
    EXPECT_GE (compare (reached->second, look (*reached->first)).pixels, reached->first->getWidth())
        << reached->first->getButtonText() << " shows no ring";
    ui_test::writePng (ui_test::snapshot (dialog), "focus-ring-save-dialog.png");

    pressInDialog (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (ui_test::waitUntil ([&] { return focused() == &save; })) << "the keys came back to SAVE";
    EXPECT_TRUE (EditorKeyboardFocus::showsFocusRing (save)) << "reached with Tab";

    window().click (save);
    ASSERT_TRUE (ui_test::waitUntil ([] { return openDialog() != nullptr; }));
    pressInDialog (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (ui_test::waitUntil ([&] { return focused() == &save; })) << "the keys came back to SAVE";
    EXPECT_FALSE (EditorKeyboardFocus::showsFocusRing (save)) << "clicked";
}

// A menu that Tab reached and the keys opened keeps its ring however the keys close it: the keys are still there.
TEST_F (KeyboardFocusRingTests, AMenuOpenedFromTheKeyboardKeepsItsRing)
{
    auto* menu = menuIn<OscSection> (1) (*editor);
    ASSERT_NE (menu, nullptr);
    tabTo (*menu);
    if (HasFatalFailure())
        return;
    const auto tabbed = look (*menu);

    window().key (juce::KeyPress (juce::KeyPress::returnKey));
    closeMenu (MenuClose::escape, *menu);
    if (HasFatalFailure())
        return;
    ASSERT_EQ (focused(), menu);
    EXPECT_TRUE (EditorKeyboardFocus::showsFocusRing (*menu)) << "closed with Escape";
    EXPECT_TRUE (same (look (*menu), tabbed));

    window().key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_NE (openMenu(), nullptr);
    window().key (juce::KeyPress (juce::KeyPress::downKey));
    window().key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (ui_test::waitUntil ([] { return ui_test::openMenus() == 0; }));
    ui_test::deliverPostedMessages();
    ASSERT_EQ (focused(), menu);
    EXPECT_TRUE (EditorKeyboardFocus::showsFocusRing (*menu)) << "an item picked with the keys";
    photograph (*menu, "menu-opened-from-the-keys");
}
