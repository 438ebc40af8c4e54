// A controller the audio thread applies (a learned mapping) reaches the open window shortly after: the knob moves
// to the parameter's new value and the learn overlay repaints, though the audio thread posts nothing.
#include "UI/EditorFixture.h"

namespace
{
// Sits inside the overlay and counts how often the window paints it, as the screen shows it.
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    std::atomic<int> paints { 0 };
};
} // namespace

class AudioThreadControllerTests : public EditorFixture
{
protected:
    // One block with these controllers, on an audio thread of its own.
    void controllersOnAudioThread (std::initializer_list<std::pair<int, int>> controllers)
    {
        juce::MidiBuffer midi;
        for (const auto& [controller, value] : controllers)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
        processor.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        ui_test::runOnAudioThread ([&] { processor.processBlock (buffer, midi); });
    }

    juce::Slider& knob (const juce::String& id)
    {
        auto* slider = dynamic_cast<juce::Slider*> (&byId (id));
        EXPECT_NE (slider, nullptr) << id;
        static juce::Slider missing;
        return slider != nullptr ? *slider : missing;
    }

    // The real value the parameter now holds.
    double value (const juce::String& id) { return static_cast<double> (param (id)); }
};

TEST_F (AudioThreadControllerTests, KnobsFollowMappedControllers)
{
    showOnDesktop();
    const struct { int controller; const char* id; } mappings[] { { 74, "filter_cutoff" }, { 7, "master_volume" },
                                                                  { 16, "macro1" } };
    for (const auto& m : mappings)
        processor.midiMappings.setMapping (m.controller, m.id);

    for (const int ccValue : { 100, 3 })
    {
        controllersOnAudioThread ({ { 74, ccValue }, { 7, ccValue }, { 16, ccValue } });
        for (const auto& m : mappings)
        {
            const auto expected = processor.apvts.getParameter (m.id)->convertFrom0to1 (static_cast<float> (ccValue) / 127.0f);
            EXPECT_NEAR (value (m.id), expected, 1.0e-4 * std::abs (expected) + 1.0e-6) << m.id << " follows in its block";
            EXPECT_TRUE (ui_test::waitUntil ([&] { return std::abs (knob (m.id).getValue() - value (m.id)) < 1.0e-6; }))
                << m.id << " shows " << knob (m.id).getValue() << ", the parameter holds " << value (m.id);
        }
    }
}

TEST_F (AudioThreadControllerTests, TheLearnOverlayRepaintsAfterAnAssignment)
{
    showOnDesktop();
    ui_test::trigger (button ("MIDI MAP"));
    ASSERT_TRUE (processor.midiLearnActive.load());
    auto* overlay = ui_test::findFirst<MidiLearnOverlay> (*editor);
    ASSERT_NE (overlay, nullptr);

    // In a corner that nothing else repaints.
    PaintProbe probe;
    overlay->addAndMakeVisible (probe);
    probe.setBounds (2, editor->getHeight() - 12, 10, 10);
    ASSERT_TRUE (ui_test::waitUntil ([&] { return probe.paints.load() > 0; }));
    // Picked as a click picks it; whatever that repaints is drawn before the count is taken.
    ASSERT_TRUE (processor.midiLearnTarget.set ("filter_res"));
    ASSERT_TRUE (ui_test::waitForTimers (2));
    editor->getPeer()->performAnyPendingRepaintsNow();
    const int before = probe.paints.load();

    controllersOnAudioThread ({ { 33, 90 } });
    EXPECT_EQ (processor.midiMappings.getMapping (33), "filter_res");
    EXPECT_TRUE (ui_test::waitUntil ([&] { return probe.paints.load() > before; }));
    EXPECT_EQ (overlay->getControllerText ("filter_res"), "CC33");
    overlay->removeChildComponent (&probe);
}
