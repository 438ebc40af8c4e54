/*
 * Tests the effects strip at the bottom of the editor: its four menus, the delay's SYNC switch,
 * the thirteen learnable knobs and their layout. The menus are taken in child order, with the
 * reverb type last. The reverb helpers read, write and check the four fx4 parameters together, and
 * expectReverb checks both the stored value and the knob that shows it. The reverb type menu and
 * applyReverbPreset must write settings only for a real choice, and the effect type menus must
 * match the choice parameters they mirror. The last test builds a strip with no editor, to check
 * that the knobs hold their defaults under NaN automation.
 */
#include "PanelProbe.h"

#include "UI/FXSection.h"

#include <array>
#include <limits>

namespace
{
const std::array<const char*, 4> REVERB_IDS { "fx4_param1", "fx4_param2", "fx4_param3", "fx4_param4" };
const juce::StringArray KNOB_IDS { "fx1_param1", "fx1_param2", "fx1_param3", "fx2_param1", "fx2_param2",
                                   "fx2_param3", "fx3_param1", "fx3_param2", "fx3_param3", "fx4_param1",
                                   "fx4_param2", "fx4_param3", "fx4_param4" };
} // namespace

class FXSectionTests : public EditorFixture
{
protected:
    FXSection& panel() { return *ui_test::findFirst<FXSection> (*editor); }

    // Menus are picked by their order among the panel's ComboBox children: 0 to 2 are the fx1 to
    // fx3 type menus, and 3 is the reverb type.
    juce::ComboBox& combo (int index) { return *ui_test::childrenOf<juce::ComboBox> (panel()).at (static_cast<size_t> (index)); }
    juce::ComboBox& reverbType() { return combo (3); }
    // The delay's SYNC (the LFO panel has SYNC switches of its own).
    juce::Button& delaySync() { return *ui_test::findButton (panel(), "SYNC"); }

    std::array<float, 4> reverbValues() const
    {
        // The no-write tests compare these arrays with exact float equality.
        return { param (REVERB_IDS[0]), param (REVERB_IDS[1]), param (REVERB_IDS[2]), param (REVERB_IDS[3]) };
    }

    void setReverb (const std::array<float, 4>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            setParam (REVERB_IDS[i], values[i]);
    }

    void expectReverb (const std::array<float, 4>& expected)
    {
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR (param (REVERB_IDS[i]), expected[i], 1.0e-3f) << REVERB_IDS[i];
            auto* knob = dynamic_cast<juce::Slider*> (&byId (REVERB_IDS[i]));
            ASSERT_NE (knob, nullptr);
            EXPECT_NEAR (knob->getValue(), expected[i], 1.0e-3) << REVERB_IDS[i] << " knob";
        }
    }
};

TEST_F (FXSectionTests, OpeningTheEditorWritesNoReverbSetting)
{
    // The values match no reverb type, so any write from opening the editor or choosing an item
    // would show.
    setReverb ({ 0.9f, 0.1f, 120.0f, 0.8f });
    const auto custom = reverbValues();
    openEditor();
    // After the new editor's timers run, the custom values must be untouched and the menu must
    // read ROOM.
    ui_test::waitForTimers();
    EXPECT_EQ (reverbValues(), custom);
    EXPECT_EQ (reverbType().getText(), "ROOM");

    // ROOM is already shown: choosing it again is no change, so nothing is applied.
    ui_test::choose (reverbType(), 1);
    EXPECT_EQ (reverbValues(), custom);
}

TEST_F (FXSectionTests, TypeMenuAppliesItsFixedSettings)
{
    // Each item writes its own fixed four values, which expectReverb checks against both the
    // parameters and the knobs.
    ui_test::choose (reverbType(), 2);
    expectReverb ({ 0.75f, 0.30f, 22.0f, 0.40f });
    ui_test::writePng (snapshot(), "fx-hall.png");

    ui_test::choose (reverbType(), 3);
    expectReverb ({ 0.50f, 0.75f, 0.0f, 0.35f });

    ui_test::choose (reverbType(), 1);
    expectReverb ({ 0.30f, 0.65f, 5.0f, 0.25f });
}

TEST_F (FXSectionTests, PresetIndexOutsideTheTableChangesNothing)
{
    setReverb ({ 0.9f, 0.1f, 120.0f, 0.8f });
    const auto custom = reverbValues();
    // 3 is already past the table's end, and INT_MIN checks that an index far below zero is
    // refused as well.
    for (const int index : { -1, 3, 1000, std::numeric_limits<int>::min() })
    {
        panel().applyReverbPreset (index);
        EXPECT_EQ (reverbValues(), custom) << index;
    }
}

TEST_F (FXSectionTests, TypeCombosListTheParametersChoices)
{
    for (int i = 0; i < 3; ++i)
    {
        const auto id = "fx" + juce::String (i + 1) + "_type";
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (id));
        ASSERT_NE (choice, nullptr) << id;
        auto& box = combo (i);
        // Each menu lists its parameter's choices in order, with item ID equal to index + 1, and
        // starts on the parameter's current choice.
        ASSERT_EQ (box.getNumItems(), choice->choices.size()) << id;
        for (int item = 0; item < box.getNumItems(); ++item)
        {
            EXPECT_EQ (box.getItemText (item), choice->choices[item]) << id;
            EXPECT_EQ (box.getItemId (item), item + 1) << id;
        }
        EXPECT_EQ (box.getSelectedItemIndex(), choice->getIndex()) << id;
    }
    EXPECT_EQ (combo (2).getText(), "Ping-Pong");

    // Both directions are checked: parameter index 4 selects the fifth item, and choosing item ID
    // 3 stores index 2.
    setParam ("fx1_type", 4.0f);
    EXPECT_EQ (combo (0).getText(), "Bitcrusher");
    ui_test::choose (combo (1), 3);
    EXPECT_EQ (param ("fx2_type"), 2.0f);
}

TEST_F (FXSectionTests, OnlyTheThirteenKnobsAreLearnable)
{
    auto ids = ui_test::componentIds (panel());
    // componentIds must equal KNOB_IDS in the same order, so neither the menus nor SYNC carry an
    // ID.
    EXPECT_EQ (ids, KNOB_IDS);
    for (const auto& id : KNOB_IDS)
        EXPECT_NE (dynamic_cast<juce::Slider*> (&byId (id)), nullptr) << id;

    // In learn mode a click on a knob makes it the target and a click on SYNC does not. (The menus carry no
    // ID either; clicking them would only open their popups.)
    auto& desktop = showOnDesktop();
    desktop.click (button ("MIDI MAP"));
    ASSERT_TRUE (processor.midiLearnActive.load());
    desktop.click (byId ("fx4_param3"));
    EXPECT_EQ (processor.midiLearnTarget.get(), "fx4_param3");

    // The target is cleared so that a click on SYNC, which has no ID, can be seen to set no new
    // target.
    processor.midiLearnTarget.clear();
    desktop.click (delaySync());
    EXPECT_FALSE (processor.midiLearnTarget.isWaiting());
}

TEST_F (FXSectionTests, DelaySyncSwitchesTheParameterBothWays)
{
    auto& desktop = showOnDesktop();
    auto& sync = delaySync();
    EXPECT_FALSE (sync.getToggleState());

    desktop.click (sync);
    EXPECT_TRUE (sync.getToggleState());
    EXPECT_EQ (param ("fx3_sync"), 1.0f);
    ui_test::writePng (snapshot(), "fx-sync.png");

    setParam ("fx3_sync", 0.0f);
    EXPECT_FALSE (sync.getToggleState());
}

TEST_F (FXSectionTests, KnobLayoutAtTheWindowWidth)
{
    // All knobs are 28 by 28; the reverb knobs sit at y 35, 2 px above the other effects' knobs at
    // y 37.
    struct Expected { const char* id; int x; int y; };
    const Expected cases[] = { { "fx1_param1", 44, 37 },  { "fx1_param2", 145, 37 }, { "fx1_param3", 246, 37 },
                               { "fx2_param1", 364, 37 }, { "fx3_param3", 886, 37 }, { "fx4_param1", 992, 35 },
                               { "fx4_param2", 1068, 35 }, { "fx4_param3", 1144, 35 }, { "fx4_param4", 1220, 35 } };
    for (const auto& c : cases)
        EXPECT_EQ (byId (c.id).getBounds(), juce::Rectangle<int> (c.x, c.y, 28, 28)) << c.id;

    EXPECT_EQ (combo (2).getBounds(), juce::Rectangle<int> (648, 17, 272, 16));
    EXPECT_EQ (delaySync().getBounds(), juce::Rectangle<int> (924, 17, 28, 16));
    EXPECT_EQ (reverbType().getBounds(), juce::Rectangle<int> (992, 15, 280, 16));
    ui_test::writePng (snapshot(), "fx-default.png");
}

TEST_F (FXSectionTests, NaNAutomationLeavesTheKnobsOnTheirDefaults)
{
    closeEditor();
    // A standalone strip is built with the editor closed, so only this strip's controls respond to
    // the NaN automation.
    FXSection strip (processor);
    strip.setBounds (0, 0, 1280, 84);
    ASSERT_TRUE (ui_test::automateEveryParameterToNaN (processor)) << "the message thread never came to rest";

    for (const auto& id : KNOB_IDS)
    {
        auto* knob = dynamic_cast<juce::Slider*> (ui_test::findById (strip, id));
        ASSERT_NE (knob, nullptr) << id;
        auto* parameter = processor.apvts.getParameter (id);
        // Each knob must still show its parameter's default, converted from the normalised range
        // to the real one.
        EXPECT_FLOAT_EQ (static_cast<float> (knob->getValue()), parameter->convertFrom0to1 (parameter->getDefaultValue())) << id;
    }
    // Rendering the strip once checks that painting completes with every parameter automated to
    // NaN.
    ui_test::snapshot (strip);
}
