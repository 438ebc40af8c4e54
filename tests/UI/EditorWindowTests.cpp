/*
 * Checks the synth's editor window from the outside: where each child sits and in what z-order,
 * what it paints, and how the preset strip, matrix switch, preset browser, note display, AUTO
 * button and master knob respond. Other tests check what opening and closing editors does to
 * parameters, the preset list and the default look-and-feel. Components are located with small
 * Finder lambdas that search the editor's tree only when called, so one Finder can be reused
 * across tests and checks. Most tests use EditorFixture's processor and open editor; the
 * standalone test builds its own processor so it can set the wrapper type before construction.
 */
#include "UI/EditorFixture.h"

#include <functional>

namespace
{
using Finder = std::function<juce::Component* (juce::Component&)>;

template <typename T>
Finder ofType (int skip = 0)
{
    // Picks match number skip, counting from zero, among the T components findFirst checks. seen
    // counts predicate calls, and only the call where it equals skip answers true, so
    // ofType<OscSection> (1) is the second OscSection. seen is declared inside the returned
    // lambda, so it restarts at zero on each search.
    return [skip] (juce::Component& root) -> juce::Component* {
        int seen = 0;
        return ui_test::findFirst<T> (root, [&] (T&) { return seen++ == skip; });
    };
}

Finder buttonWithText (const juce::String& text)
{
    return [text] (juce::Component& root) -> juce::Component* { return ui_test::findButton (root, text); };
}

Finder labelWith (std::function<bool (juce::Label&)> matches)
{
    return [matches] (juce::Component& root) -> juce::Component* { return ui_test::findFirst<juce::Label> (root, matches); };
}

// The strip's middle button: the one whose text is the preset display.
Finder presetName()
{
    return [] (juce::Component& root) -> juce::Component* {
        return ui_test::findFirst<juce::TextButton> (root, [] (juce::TextButton& b) {
            // These are the two texts the strip's middle button can show, "category  /  name" or
            // the empty-list text, so the button is found whether or not a preset is loaded.
            return b.getButtonText().contains ("  /  ") || b.getButtonText() == "--- no presets ---";
        });
    };
}

Finder noteDisplay()
{
    // Takes the first Label justified centred-right, so the note display must be the first such
    // Label the search meets.
    return labelWith ([] (juce::Label& l) { return l.getJustificationType() == juce::Justification::centredRight; });
}

// One row of the layout table: a name for failure messages, how to find the component, and its
// expected bounds in the editor's coordinates.
struct Placement
{
    const char* what;
    Finder find;
    juce::Rectangle<int> bounds;
};
} // namespace

class EditorWindowTests : public EditorFixture
{
protected:
    juce::TextButton& presetNameButton()
    {
        auto* found = dynamic_cast<juce::TextButton*> (presetName() (*editor));
        // The static fallback keeps the returned reference valid when the lookup fails, so the
        // failed EXPECT_NE is reported and the calling test goes on against an empty button
        // instead of dereferencing null.
        static juce::TextButton missing;
        EXPECT_NE (found, nullptr);
        return found != nullptr ? *found : missing;
    }

    juce::Label& noteLabel()
    {
        auto* found = dynamic_cast<juce::Label*> (noteDisplay() (*editor));
        // Same fallback as presetNameButton, with an empty Label.
        static juce::Label missing;
        EXPECT_NE (found, nullptr);
        return found != nullptr ? *found : missing;
    }
};

TEST_F (EditorWindowTests, OpensAtItsFixedSizeWithEveryComponentInPlace)
{
    // The window is 1280 by 760 and cannot be resized, so every bound in the table below is
    // absolute.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1280, 760));
    EXPECT_FALSE (editor->isResizable());

    const Placement table[] = {
        { "<", buttonWithText ("<"), { 379, 18, 22, 20 } },
        { "preset name", presetName(), { 405, 14, 470, 28 } },
        { ">", buttonWithText (">"), { 879, 18, 22, 20 } },
        { "master knob", [] (juce::Component& r) { return ui_test::findById (r, "master_volume"); }, { 250, 10, 36, 36 } },
        { "MASTER", labelWith ([] (juce::Label& l) { return l.getText() == "MASTER"; }), { 290, 23, 50, 10 } },
        { "IMPORT", buttonWithText ("IMPORT"), { 988, 16, 56, 24 } },
        { "SAVE", buttonWithText ("SAVE"), { 1048, 16, 56, 24 } },
        { "MIDI MAP", buttonWithText ("MIDI MAP"), { 1108, 16, 62, 24 } },
        { "AUTO", buttonWithText ("AUTO"), { 1174, 16, 56, 24 } },
        { "note display", noteDisplay(), { 1234, 12, 40, 28 } },
        { "overlay", ofType<MidiLearnOverlay>(), { 0, 0, 1280, 760 } },
        { "browser", ofType<PresetBrowser>(), { 0, 0, 1280, 760 } },
        { "osc 1", ofType<OscSection> (0), { 0, 56, 280, 310 } },
        { "osc 2", ofType<OscSection> (1), { 281, 56, 280, 310 } },
        { "wave scanner", ofType<WavetableDisplay>(), { 562, 56, 718, 310 } },
        { "filter", ofType<FilterSection>(), { 0, 367, 290, 308 } },
        { "envelopes", ofType<EnvelopeSection>(), { 291, 367, 410, 308 } },
        { "LFOs", ofType<LFOSection>(), { 702, 367, 330, 308 } },
        { "sub and character", ofType<MacroSection>(), { 1033, 367, 247, 308 } },
        { "effects", ofType<FXSection>(), { 0, 676, 1280, 84 } },
    };
    // ASSERT stops the test at the first missing component. A found one must be a direct child of
    // the editor, because its bounds are compared in the editor's coordinates.
    for (const auto& row : table)
    {
        auto* component = row.find (*editor);
        ASSERT_NE (component, nullptr) << row.what;
        EXPECT_EQ (component->getParentComponent(), editor.get()) << row.what;
        EXPECT_EQ (component->getBounds(), row.bounds) << row.what;
    }
}

TEST_F (EditorWindowTests, StacksItsChildrenWithTheOverlayUnderTheControlsAddedAfterIt)
{
    // Child index is the z-order: JUCE paints later children above earlier ones and offers them
    // the mouse first. If a Finder misses, it yields nullptr, whose index is -1.
    const auto indexOf = [this] (const Finder& find) { return editor->getIndexOfChildComponent (find (*editor)); };
    const int overlay = indexOf (ofType<MidiLearnOverlay>());
    EXPECT_LT (indexOf (ofType<FXSection>()), indexOf (buttonWithText ("<")));
    EXPECT_LT (indexOf (ofType<PresetBrowser>()), indexOf (buttonWithText ("MIDI MAP")));
    // MIDI MAP sits below the learn overlay, while SAVE, AUTO, the note display and the master
    // knob sit above it.
    EXPECT_LT (indexOf (buttonWithText ("MIDI MAP")), overlay);
    for (const auto& above : { buttonWithText ("SAVE"), buttonWithText ("AUTO"), noteDisplay(),
                               Finder ([] (juce::Component& r) { return ui_test::findById (r, "master_volume"); }) })
        EXPECT_GT (indexOf (above), overlay);
    // The MASTER label must be the very last child, on top of everything else, including the
    // browser and the overlay.
    EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1),
               labelWith ([] (juce::Label& l) { return l.getText() == "MASTER"; }) (*editor));
}

TEST_F (EditorWindowTests, PaintsTheBackgroundArtAndLeavesTheMatrixHidden)
{
    const auto image = snapshot();
    // The top bar's dark field behind the strip, the amber frame of oscillator 1, the scanner's screen.
    EXPECT_TRUE (ui_test::near (ui_test::pixel (image, 640, 4), juce::Colour (0xFF15171D), 12));
    EXPECT_GT (ui_test::pixel (image, 100, 58).getRed(), 200);
    EXPECT_LT (ui_test::pixel (image, 900, 200).getBrightness(), 0.1f);

    // The matrix exists as a child from the start but stays hidden until its switch is pressed.
    auto* matrix = ui_test::findFirst<ModMatrixSection> (*editor);
    ASSERT_NE (matrix, nullptr);
    EXPECT_FALSE (matrix->isVisible());
    EXPECT_TRUE (ui_test::findFirst<WavetableDisplay> (*editor)->isVisible());
}

TEST_F (EditorWindowTests, MatrixSwitchLaysTheMatrixOverTheScannerAndBack)
{
    showOnDesktop();
    auto& matrixSwitch = button ("MATRIX");
    auto* matrix = ui_test::findFirst<ModMatrixSection> (*editor);
    auto* scanner = ui_test::findFirst<WavetableDisplay> (*editor);
    // The MATRIX switch lies inside the scanner's area, and the shown matrix must not cover it, so
    // the switch can still be pressed to hide the matrix again.
    EXPECT_TRUE (scanner->getBounds().contains (matrixSwitch.getBounds()));

    ui_test::trigger (matrixSwitch);
    EXPECT_TRUE (matrix->isVisible());
    EXPECT_TRUE (scanner->isVisible()) << "its mix row stays in use";
    EXPECT_TRUE (matrixSwitch.getToggleState());
    EXPECT_TRUE (scanner->getBounds().contains (matrix->getBounds()));
    EXPECT_FALSE (matrix->getBounds().intersects (matrixSwitch.getBounds()));
    // The scanner's badges lie under the matrix: a click there reaches the matrix.
    const auto badge = scanner->getPosition() + juce::Point<int> (20, 25);
    // getComponentAt returns the deepest visible component at the point, so a hit on either the
    // matrix or one of its children counts as reaching the matrix.
    EXPECT_TRUE (matrix->isParentOf (editor->getComponentAt (badge)) || editor->getComponentAt (badge) == matrix);

    ui_test::trigger (matrixSwitch);
    EXPECT_FALSE (matrix->isVisible());
    EXPECT_TRUE (scanner->isVisible());
    // Once the matrix is hidden it takes no hits, and the same point falls through to the scanner
    // itself.
    EXPECT_EQ (editor->getComponentAt (badge), scanner);
}

TEST_F (EditorWindowTests, NamesNotesWithTheirOctave)
{
    // Octave is note / 12 - 1, with C at each multiple of 12. So 0 is C-1, 60 = 5 × 12 gives C4,
    // 61 is one semitone up at C#4, and 127 = 10 × 12 + 7 gives G9; every negative note reads as
    // "---".
    const std::pair<int, const char*> cases[] = { { -1, "---" }, { -5, "---" }, { 0, "C-1" }, { 60, "C4" },
                                                  { 61, "C#4" }, { 127, "G9" } };
    for (const auto& [note, name] : cases)
        EXPECT_EQ (OstrelWaveAudioProcessorEditor::midiNoteToName (note), name) << note;
}

TEST_F (EditorWindowTests, NoteDisplayFollowsTheAutoPlayNoteAtItsTimer)
{
    // The label follows a timer, so the test polls for the expected text and then asserts it; the
    // assert fails if the wait ends without a match. Storing 61 in autoPlayNote is enough, with no
    // audio block run.
    ui_test::waitUntil ([this] { return noteLabel().getText() == "---"; });
    EXPECT_EQ (noteLabel().getText(), "---");
    processor.autoPlayNote.store (61);
    ui_test::waitUntil ([this] { return noteLabel().getText() == "C#4"; });
    EXPECT_EQ (noteLabel().getText(), "C#4");
}

TEST_F (EditorWindowTests, PresetStripShowsCategoryAndNameOrTheEmptyListText)
{
    auto& manager = processor.presetManager;
    // The fixture's list starts with the 808 Trap bass preset selected.
    ASSERT_FALSE (manager.presets.empty());
    EXPECT_EQ (manager.presets.front().name, "808 Trap");
    EXPECT_EQ (presetNameButton().getButtonText(), "BASS  /  808 Trap");

    // ">" steps forward one entry. Two "<" presses from index 1 go back past index 0 and wrap to
    // the last entry.
    ui_test::trigger (button (">"));
    EXPECT_EQ (manager.currentIndex, 1);
    EXPECT_EQ (presetNameButton().getButtonText(), "BASS  /  " + manager.presets[1].name);
    ui_test::trigger (button ("<"));
    ui_test::trigger (button ("<"));
    EXPECT_EQ (presetNameButton().getButtonText(), manager.presets.back().category + "  /  " + manager.presets.back().name);

    // An index the list no longer holds reads as the empty list, never as a stray entry.
    manager.currentIndex = static_cast<int> (manager.presets.size());
    // updatePresetDisplay is called directly because writing currentIndex by hand notifies
    // nothing.
    editor->updatePresetDisplay();
    EXPECT_EQ (presetNameButton().getButtonText(), "--- no presets ---");

    // With an empty list, both arrows must leave the strip on the empty-list text.
    manager.presets.clear();
    ui_test::trigger (button (">"));
    ui_test::trigger (button ("<"));
    EXPECT_EQ (presetNameButton().getButtonText(), "--- no presets ---");
}

TEST_F (EditorWindowTests, OpeningTheEditorInAPluginChangesNoParameter)
{
    // The editor is closed first, so the snapshot is taken with no editor open and after a
    // non-default preset and cutoff. Three open-and-close cycles must then leave every parameter's
    // normalised value exactly equal.
    closeEditor();
    processor.presetManager.loadPreset (3);
    setParam ("filter_cutoff", 1234.0f);
    juce::Array<float> before;
    for (auto* parameter : processor.getParameters())
        before.add (parameter->getValue());

    for (int i = 0; i < 3; ++i)
    {
        openEditor();
        closeEditor();
    }
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ (processor.getParameters()[i]->getValue(), before[i]) << i;
}

TEST (EditorInStandalone, LoadsTheFirstPresetEachTimeItOpens)
{
    // The wrapper type is read when the processor is constructed, so it is set just before and
    // reset to undefined right after; later processors in the run are unaffected, and the ASSERT
    // confirms it took.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    OstrelWaveAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    auto& manager = processor.presetManager;
    const auto& first = manager.presets.front();
    for (int i = 0; i < 2; ++i)
    {
        // Each pass moves away from the first preset and zeroes master volume. Only the editor's
        // opening can then bring currentIndex back to 0 and the values back to the first preset's.
        manager.loadPreset (5);
        processor.apvts.getParameter ("master_volume")->setValueNotifyingHost (0.0f);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        EXPECT_EQ (manager.currentIndex, 0);
        for (const auto& [id, value] : first.values)
            EXPECT_NEAR (processor.apvts.getRawParameterValue (id)->load(), value, 1.0e-3f) << id;
        // This clears the processor's record of its active editor before the unique_ptr deletes
        // it, as a plugin wrapper does, so the next createEditorIfNeeded builds a fresh editor.
        processor.editorBeingDeleted (editor.get());
    }
}

TEST_F (EditorWindowTests, AutoSwitchesAutoPlayOnThenOffAndReleasesEveryVoiceAtTheNextBlock)
{
    // A note is started and one block is processed, so at least one voice is sounding before AUTO
    // is pressed.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);
    midi.clear();
    ASSERT_GT (processor.getVoiceManager().getNumActiveVoices(), 0);

    auto& autoButton = button ("AUTO");
    // The first press turns auto-play on without lighting the button and without asking for notes
    // off. The second press turns it off and raises allNotesOffRequested.
    ui_test::trigger (autoButton);
    EXPECT_TRUE (processor.autoPlayEnabled.load());
    EXPECT_FALSE (autoButton.getToggleState());
    EXPECT_FALSE (processor.allNotesOffRequested.load());

    ui_test::trigger (autoButton);
    EXPECT_FALSE (processor.autoPlayEnabled.load());
    EXPECT_TRUE (processor.allNotesOffRequested.load());

    // The next processBlock must consume the request and clear the flag.
    processor.processBlock (buffer, midi);
    EXPECT_FALSE (processor.allNotesOffRequested.load());
    // Released, the note dies away within its release; held, it would sound on.
    for (int block = 0; block < 200 && processor.getVoiceManager().getNumActiveVoices() > 0; ++block)
        processor.processBlock (buffer, midi);
    // 200 blocks of 512 samples at 48 kHz is about 2.1 s, the longest the released voice may take
    // to finish.
    EXPECT_EQ (processor.getVoiceManager().getNumActiveVoices(), 0);
}

TEST_F (EditorWindowTests, PresetNameOpensTheBrowserOverTheWholeWindowWithFocus)
{
    showOnDesktop();
    auto* browser = ui_test::findFirst<PresetBrowser> (*editor);
    ASSERT_FALSE (browser->isVisible());

    // The browser opens at the editor's full local bounds, is brought to the front as the last
    // child, and takes keyboard focus.
    ui_test::trigger (presetNameButton());
    EXPECT_TRUE (browser->isVisible());
    EXPECT_EQ (browser->getBounds(), editor->getLocalBounds());
    EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), browser);
    EXPECT_TRUE (browser->hasKeyboardFocus (true));

    // currentIndex is set as a choice made in the browser would leave it. Closing must then hide
    // the browser and refresh the strip to entry 2.
    processor.presetManager.currentIndex = 2;
    ASSERT_TRUE (browser->onClose != nullptr);
    browser->onClose();
    EXPECT_FALSE (browser->isVisible());
    EXPECT_EQ (presetNameButton().getButtonText(), "BASS  /  " + processor.presetManager.presets[2].name);
}

TEST_F (EditorWindowTests, MasterKnobIsBoundToMasterVolume)
{
    auto& knob = dynamic_cast<juce::Slider&> (byId ("master_volume"));
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);

    auto& desktopWindow = showOnDesktop();
    const float before = param ("master_volume");
    // Dragging up 60 pixels from the knob's centre must raise the parameter, and setting the
    // parameter must move the knob, so the binding is checked both ways.
    desktopWindow.dragUp (ui_test::boundsIn (*editor, knob).getCentre(), 60);
    EXPECT_GT (param ("master_volume"), before);

    setParam ("master_volume", 0.25f);
    EXPECT_NEAR (knob.getValue(), 0.25, 1.0e-6);
}

TEST_F (EditorWindowTests, DialogsWithoutAParentDrawWithTheEditorsLookWhileAnEditorIsOpen)
{
    // While an editor is open, the default look-and-feel is the synth's own, so dialogs created
    // without a parent component pick up its colours.
    EXPECT_NE (dynamic_cast<OstrelWaveLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // A second window on another processor, closed first and then last: the default never dangles.
    OstrelWaveAudioProcessor other;
    // A second editor on another processor: closing the fixture's editor first must keep the
    // default, since the second still uses it. Only releasing the second leaves a different
    // default.
    std::unique_ptr<juce::AudioProcessorEditor> second (other.createEditorIfNeeded());
    closeEditor();
    EXPECT_NE (dynamic_cast<OstrelWaveLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    juce::AlertWindow alert ("t", "m", juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (alert.findColour (juce::TextButton::textColourOnId), juce::Colour (0xFFF5A623));

    other.editorBeingDeleted (second.get());
    second.reset();
    EXPECT_EQ (dynamic_cast<OstrelWaveLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}
