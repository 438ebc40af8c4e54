#include "PanelProbe.h"
#include "PresetUiFixture.h"

#include "UI/MacroSection.h"
#include "UI/ModMatrixSection.h"
#include "UI/WavetableDisplay.h"

#include <functional>
#include <map>
#include <ostream>
#include <typeinfo>

namespace
{
using Finder = std::function<juce::Slider* (juce::Component& editor)>;

Finder withId (const char* componentId)
{
    return [componentId] (juce::Component& editor) {
        return dynamic_cast<juce::Slider*> (ui_test::findById (editor, componentId));
    };
}

// For the sliders that carry no component ID: the panel's n-th slider.
template <typename Panel>
Finder nthSliderOf (size_t index)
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
    Finder find;
    const char* parameterId;
    bool needsMatrix = false;
};

void PrintTo (const DraggedControl& control, std::ostream* out) { *out << control.name; }

bool isOrIsInsideComboBox (const juce::Component* component)
{
    for (; component != nullptr; component = component->getParentComponent())
        if (dynamic_cast<const juce::ComboBox*> (component) != nullptr)
            return true;
    return false;
}

juce::String describe (const juce::Component* component)
{
    if (component == nullptr)
        return "nothing";
    return juce::String (typeid (*component).name()) + " '" + component->getName() + "' id '"
         + component->getComponentID() + "'";
}
} // namespace

// The preset bench for its parameter read-out; its key() would hand the window the focus first, so the keys here
// go straight to the window.
class KeyboardFocusTests : public PresetUiFixture, public ::testing::WithParamInterface<DraggedControl>
{
protected:
    // The parameters, other than `except`, whose value differs from `before`.
    juce::StringArray changedSince (const std::map<juce::String, float>& before, const juce::String& except) const
    {
        juce::StringArray changed;
        for (const auto& [id, value] : allParameterValues())
            if (id != except && before.at (id) != value)
                changed.add (id + " " + juce::String (before.at (id)) + " -> " + juce::String (value));
        return changed;
    }

    // A drag with the button held, in a few steps.
    static void drag (ui_test::Desktop& desktop, juce::Point<int> from, juce::Point<int> offset)
    {
        desktop.move (from);
        desktop.press (from);
        for (int step = 1; step <= 4; ++step)
            desktop.press (from + offset * step / 4);
        desktop.release (from + offset);
        ui_test::pumpMessages (5);
    }
};

TEST_P (KeyboardFocusTests, DraggingAControlLeavesTheFocusAndEveryOtherParameterAlone)
{
    const auto& control = GetParam();
    auto& desktop = showOnDesktop();
    if (control.needsMatrix)
        desktop.click (button ("MATRIX"));
    ui_test::tick(); // the panels show and hide knobs at their timers

    auto* slider = control.find (*editor);
    ASSERT_NE (slider, nullptr);
    ASSERT_TRUE (slider->isShowing());

    const auto* focusedBefore = juce::Component::getCurrentlyFocusedComponent();
    const auto before = allParameterValues();
    // Up for knobs and vertical faders, rightwards for the others.
    const auto offset = slider->isHorizontal() ? juce::Point<int> (30, 0) : juce::Point<int> (0, -30);
    drag (desktop, ui_test::boundsIn (*editor, *slider).getCentre(), offset);
    EXPECT_NE (allParameterValues().at (control.parameterId), before.at (control.parameterId))
        << "the drag did not reach the control";

    const auto* focusedAfter = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_EQ (focusedAfter, focusedBefore) << describe (focusedBefore) << " became " << describe (focusedAfter);
    EXPECT_FALSE (isOrIsInsideComboBox (focusedAfter)) << describe (focusedAfter);

    // Checked after each key on its own: Up then Down on a menu would step it away and back.
    for (const auto keyCode : { juce::KeyPress::upKey, juce::KeyPress::downKey })
    {
        desktop.key (juce::KeyPress (keyCode));
        ui_test::pumpMessages (5);
        const auto changed = changedSince (before, control.parameterId);
        EXPECT_TRUE (changed.isEmpty()) << (keyCode == juce::KeyPress::upKey ? "after Up: " : "after Down: ")
                                        << changed.joinIntoString (", ");
    }
    ui_test::writePng (snapshot(), juce::String ("focus-after-drag-") + control.name + ".png");
}

INSTANTIATE_TEST_SUITE_P (
    EveryPanel, KeyboardFocusTests,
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
