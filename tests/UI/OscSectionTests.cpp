// The oscillator panels as a user meets them in the editor: bound controls, the selector buttons and their
// colours, and LOAD WAV importing a real file that the engine then plays.
#include "UI/EditorFixture.h"

#include "Engine/SafeAudioFileReader.h"
#include "UI/OscSection.h"
#include "common/SignalMeasure.h"
#include "common/WavChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace
{
// AMBER is oscillator 1's accent and ORANGE oscillator 2's; GREY is an unlit button fill and DIM
// an unlit family button's text.
const juce::Colour AMBER { 0xFFF5A623 };
const juce::Colour ORANGE { 0xFFFF7820 };
const juce::Colour GREY { 0xFF111318 };
const juce::Colour DIM { 0xFF7A8099 };

// Index i is both the button's position in the row and the table it selects: table 6 lights button
// 6 and SPC at index 3 selects table 3.
const juce::StringArray FAMILY_TEXTS { "SIN", "SAW", "SQR", "SPC", "F.A", "F.E", "BS1" };

juce::Colour fillOf (juce::Button& b) { return b.findColour (juce::TextButton::buttonColourId); }
juce::Colour textOf (juce::Button& b) { return b.findColour (juce::TextButton::textColourOffId); }

juce::File wavFolder()
{
    // createDirectory does nothing harmful when the folder already exists, so repeated calls share
    // one folder.
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("wav");
    folder.createDirectory();
    return folder;
}

// A mono 16-bit WAV of these samples.
juce::File writeWav (const juce::String& name, const std::vector<float>& samples, double sampleRate = 44100.0)
{
    auto file = wavFolder().getChildFile (name);
    // The old file is deleted first because a FileOutputStream on an existing file starts writing
    // at its end.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    // Once created the writer owns the stream, so release() comes only after success; on failure
    // the unique_ptr still frees the stream and the returned file may not exist.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 16, {}, 0));
    if (writer == nullptr)
        return file;
    stream.release();
    juce::AudioBuffer<float> buffer (1, static_cast<int> (samples.size()));
    buffer.copyFrom (0, 0, samples.data(), static_cast<int> (samples.size()));
    // The writer is destroyed on return, which closes the stream it owns.
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

// A WAV file of these chunks.
juce::File writeChunks (const juce::String& name, const juce::MemoryBlock& chunks)
{
    auto file = wavFolder().getChildFile (name);
    const auto bytes = wav_chunks::riff (chunks);
    // replaceWithData overwrites any earlier file of that name with the bytes from
    // wav_chunks::riff.
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// The 172-byte file whose header, bits over 64 with a rate of -1 and a byte rate of INT_MIN, once made the
// framework's reader divide INT_MIN by -1 and killed the host.
juce::File writeTrappingWav()
{
    juce::MemoryOutputStream fields;
    // The fields follow the standard WAV fmt order: format 1, one channel, sample rate -1, byte
    // rate INT_MIN, block align 2, then 65 bits per sample.
    fields.writeShort (1);
    fields.writeShort (1);
    fields.writeInt (-1);
    fields.writeInt (std::numeric_limits<int>::min());
    fields.writeShort (2);
    fields.writeShort (65);
    juce::MemoryOutputStream chunks;
    // A data chunk of 128 zero bytes follows so the file has audio to reach once the header is
    // accepted.
    chunks << wav_chunks::chunk ("fmt ", fields.getMemoryBlock()) << wav_chunks::chunk ("data", juce::MemoryBlock (128, true));
    return writeChunks ("trapping.wav", chunks.getMemoryBlock());
}

// 48 bytes whose header claims 2048 frames; they hold 2.
juce::File writeClaimingWav()
{
    juce::MemoryOutputStream chunks;
    // The data chunk declares 4096 bytes but carries 4; at two bytes per mono 16-bit frame that is
    // 2048 claimed frames and 2 real ones.
    chunks << wav_chunks::fmt (1, 16) << wav_chunks::chunk ("data", juce::MemoryBlock (4, true), 4096u);
    return writeChunks ("claims.wav", chunks.getMemoryBlock());
}

// One cycle of 2048 samples holding only the third harmonic: played at note 69 it sounds at 1320 Hz.
std::vector<float> thirdHarmonicCycle()
{
    std::vector<float> cycle (2048);
    for (size_t i = 0; i < cycle.size(); ++i)
        cycle[i] = 0.8f * static_cast<float> (std::sin (2.0 * M_PI * 3.0 * static_cast<double> (i) / 2048.0));
    return cycle;
}

bool userTableIsSilent (const OstrelWaveAudioProcessor& processor, int table)
{
    const float* data = processor.wavetableBank.getTableData (table);
    // A missing table counts as not silent, so a null pointer fails the check rather than passing
    // it.
    return data != nullptr && signal_measure::peak (data, WavetableBank::tableSize) == 0.0;
}
} // namespace

class OscSectionTests : public EditorFixture
{
protected:
    OscSection& panel (int oscillator)
    {
        // The two panels are told apart only by position: oscillator 1's panel is the one at x 0.
        auto* found = ui_test::findFirst<OscSection> (*editor, [oscillator] (OscSection& p) { return (p.getX() == 0) == (oscillator == 1); });
        EXPECT_NE (found, nullptr);
        return *found;
    }

    juce::Button& buttonIn (int oscillator, const juce::String& text)
    {
        auto* found = ui_test::findButton (panel (oscillator), text);
        EXPECT_NE (found, nullptr) << text;
        // The shared fallback button lets a failed lookup report and carry on, instead of
        // dereferencing null and crashing the run.
        static juce::TextButton missing;
        return found != nullptr ? *found : missing;
    }

    static juce::Colour accentOf (int oscillator) { return oscillator == 1 ? AMBER : ORANGE; }

    // Clicks LOAD WAV on a panel and answers the chooser with these files.
    void loadWav (int oscillator, const juce::Array<juce::File>& answer)
    {
        // The ASSERT returns from this helper only, so a caller goes on after a missing chooser.
        showOnDesktop().click (buttonIn (oscillator, "LOAD WAV"));
        ASSERT_EQ (dialogs.choosers.size(), 1u);
        dialogs.answer (answer);
        // Clearing the list lets the next call's size check start from zero.
        dialogs.choosers.clear();
    }

    ui_test::DialogCatcher dialogs;
};

TEST_F (OscSectionTests, KnobsCarryTheirParameterIdsAndRangesAndOnlyOscillatorOneHasThePitchEnvelope)
{
    for (int osc = 1; osc <= 2; ++osc)
    {
        const juce::String prefix = "osc" + juce::String (osc);
        juce::StringArray ids;
        for (const char* suffix : { "_position", "_coarse", "_fine", "_level", "_pan", "_detune", "_width" })
            ids.add (prefix + suffix);
        if (osc == 1)
            ids.addArray ({ "pitchenv_attack", "pitchenv_amount" });

        for (const auto& id : ids)
        {
            // Each knob's component ID is its parameter ID, which is how it is found and how the
            // count below separates knobs from other controls.
            auto* knob = dynamic_cast<juce::Slider*> (ui_test::findById (panel (osc), id));
            ASSERT_NE (knob, nullptr) << id;
            const auto range = processor.apvts.getParameterRange (id);
            EXPECT_EQ (knob->getMinimum(), range.start) << id;
            EXPECT_EQ (knob->getMaximum(), range.end) << id;
            EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag) << id;
        }

        // Combos and buttons are not learnable.
        int withId = 0;
        // Counting every descendant with an ID and comparing with the knob list proves no combo or
        // button carries one.
        ui_test::forEachDescendant (panel (osc), [&] (juce::Component& c) { withId += c.getComponentID().isNotEmpty() ? 1 : 0; });
        EXPECT_EQ (withId, ids.size()) << prefix;
    }

    // Oscillator 2's panel shows no pitch-envelope captions.
    for (const char* caption : { "P.ATK", "P.AMT" })
        EXPECT_EQ (ui_test::findFirst<juce::Label> (panel (2), [&] (juce::Label& l) { return l.getText() == caption; }), nullptr);

    // A knob follows its parameter through the attachment, and the combos hold their choices.
    setParam ("osc2_coarse", 7.0f);
    EXPECT_EQ (dynamic_cast<juce::Slider&> (*ui_test::findById (panel (2), "osc2_coarse")).getValue(), 7.0);
    setParam ("osc1_wt_mode", 1.0f);
    // The mode combo is found by its three items, the third being Scan; parameter value 1 shows as
    // ID 2 because IDs are index plus one.
    auto* mode = ui_test::findFirst<juce::ComboBox> (panel (1), [] (juce::ComboBox& c) { return c.getNumItems() == 3 && c.getItemText (2) == "Scan"; });
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->getSelectedId(), 2);
}

TEST_F (OscSectionTests, LayoutAtTheEditorsWidthAndNoTwoControlsOverlap)
{
    // Family buttons are 28 wide at a pitch of 29 from x 8, so button 6 spans 182 to 210 and SCAN
    // starts at 211.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (buttonIn (1, FAMILY_TEXTS[i]).getBounds(), juce::Rectangle<int> (8 + 29 * i, 78, 28, 15));
    EXPECT_EQ (buttonIn (1, "SCAN").getBounds(), juce::Rectangle<int> (211, 78, 57, 15));
    EXPECT_EQ (buttonIn (2, "LOAD WAV").getBounds(), juce::Rectangle<int> (214, -2, 58, 13));
    // Knobs are 46 square, in columns at x 29 and 205 and rows at y 106, 172 and 238, a row pitch
    // of 66.
    EXPECT_EQ (byId ("osc1_position").getBounds(), juce::Rectangle<int> (29, 106, 46, 46));
    EXPECT_EQ (byId ("osc1_detune").getBounds(), juce::Rectangle<int> (205, 172, 46, 46));
    EXPECT_EQ (byId ("pitchenv_amount").getBounds(), juce::Rectangle<int> (205, 238, 46, 46));
    EXPECT_EQ (byId ("osc2_width").getBounds(), juce::Rectangle<int> (29, 238, 46, 46));

    // The oscillator 2 panel's third row holds WIDTH alone.
    int inThirdRow = 0;
    for (auto* child : panel (2).getChildren())
        inThirdRow += child->isVisible() && child->getY() == 238 ? 1 : 0;
    EXPECT_EQ (inThirdRow, 1);

    for (int osc = 1; osc <= 2; ++osc)
    {
        const auto& children = panel (osc).getChildren();
        // Every pair of visible children is compared once; hidden children are allowed to overlap.
        for (int a = 0; a < children.size(); ++a)
            for (int b = a + 1; b < children.size(); ++b)
                if (children[a]->isVisible() && children[b]->isVisible())
                    EXPECT_FALSE (children[a]->getBounds().intersects (children[b]->getBounds()))
                        << "osc" << osc << ": " << children[a]->getBounds().toString() << " and " << children[b]->getBounds().toString();
    }
}

TEST_F (OscSectionTests, FamilyButtonsAndLoadWavLightForTheCurrentTable)
{
    struct Case { int osc; int table; int litFamily; bool loadWavLit; };
    // Tables 0 to 6 light their family button; 9 is oscillator 1's user slot and 10 oscillator
    // 2's, so each lights LOAD WAV only on its own panel, while 7, 8 and 17 light nothing.
    const Case cases[] = {
        { 1, 0, 0, false }, { 1, 6, 6, false }, { 1, 7, -1, false }, { 1, 8, -1, false },
        { 1, 9, -1, true }, { 1, 10, -1, false }, { 2, 10, -1, true }, { 2, 9, -1, false }, { 2, 17, -1, false },
    };
    for (const auto& c : cases)
    {
        setParam ("osc" + juce::String (c.osc) + "_table", static_cast<float> (c.table));
        // Button colours are set by a timer, not by the parameter change itself.
        ui_test::waitForTimers();
        const auto accent = accentOf (c.osc);
        for (int i = 0; i < 7; ++i)
        {
            auto& b = buttonIn (c.osc, FAMILY_TEXTS[i]);
            const bool lit = i == c.litFamily;
            EXPECT_EQ (fillOf (b), lit ? accent.withAlpha (0.22f) : GREY) << "osc" << c.osc << " table " << c.table << " button " << i;
            EXPECT_EQ (textOf (b), lit ? accent : DIM) << "osc" << c.osc << " table " << c.table << " button " << i;
            // The lit look comes from colours alone; no button's toggle state is ever set.
            EXPECT_FALSE (b.getToggleState());
        }
        auto& load = buttonIn (c.osc, "LOAD WAV");
        EXPECT_EQ (fillOf (load), c.loadWavLit ? accent.withAlpha (0.22f) : GREY) << "osc" << c.osc << " table " << c.table;
        EXPECT_EQ (textOf (load), c.loadWavLit ? accent : accent.withAlpha (0.55f)) << "osc" << c.osc << " table " << c.table;
    }

    // A value that is no number selects nothing.
    processor.apvts.getRawParameterValue ("osc1_table")->store (std::numeric_limits<float>::quiet_NaN());
    processor.apvts.getRawParameterValue ("osc1_wt_mode")->store (std::numeric_limits<float>::infinity());
    ui_test::waitForTimers();
    for (const auto& text : { "SIN", "SAW", "SCAN", "LOAD WAV" })
        EXPECT_EQ (fillOf (buttonIn (1, text)), GREY) << text;
}

TEST_F (OscSectionTests, ClickingAFamilyButtonSelectsItsTableWithoutToggling)
{
    auto& desktop = showOnDesktop();
    desktop.click (buttonIn (2, "SPC"));
    // SPC is index 3, so the click sets table 3 on oscillator 2 and leaves oscillator 1's table at
    // 0.
    EXPECT_EQ (param ("osc2_table"), 3.0f);
    EXPECT_EQ (param ("osc1_table"), 0.0f);
    EXPECT_FALSE (buttonIn (2, "SPC").getToggleState());
    // The new fill arrives on a timer tick after the click, hence the wait.
    ui_test::waitUntil ([this] { return fillOf (buttonIn (2, "SPC")) == ORANGE.withAlpha (0.22f); });
    EXPECT_EQ (fillOf (buttonIn (2, "SPC")), ORANGE.withAlpha (0.22f));
    EXPECT_EQ (fillOf (buttonIn (2, "SIN")), GREY);
}

TEST_F (OscSectionTests, ScanSwitchesSingleAndMorphToScanAndScanToSingle)
{
    auto& desktop = showOnDesktop();
    struct Case { float before, after; };
    // From Single (0) or Morph (1) the SCAN click gives Scan (2); from Scan it returns to Single.
    // A lit SCAN uses a 0.35 tint, unlike the 0.22 of family buttons.
    for (const auto& c : { Case { 0.0f, 2.0f }, Case { 1.0f, 2.0f }, Case { 2.0f, 0.0f } })
    {
        setParam ("osc1_wt_mode", c.before);
        desktop.click (buttonIn (1, "SCAN"));
        EXPECT_EQ (param ("osc1_wt_mode"), c.after) << "from " << c.before;
        ui_test::waitForTimers();
        auto& scan = buttonIn (1, "SCAN");
        EXPECT_EQ (fillOf (scan), c.after == 2.0f ? AMBER.withAlpha (0.35f) : GREY) << "from " << c.before;
        EXPECT_FALSE (scan.getToggleState());
    }
}

TEST_F (OscSectionTests, LoadWavTextDimsFromTheFirstTick)
{
    // A panel built on its own starts with LOAD WAV text at 0.7 alpha, and its first timer tick
    // dims it to 0.55.
    OscSection alone (processor, "osc2", ORANGE);
    auto& load = *ui_test::findButton (alone, "LOAD WAV");
    EXPECT_EQ (textOf (load), ORANGE.withAlpha (0.7f));
    ui_test::waitUntil ([&load] { return textOf (load) == ORANGE.withAlpha (0.55f); });
    EXPECT_EQ (textOf (load), ORANGE.withAlpha (0.55f));
}

TEST_F (OscSectionTests, ImportedWavSelectsTheUserTableAndTheEnginePlaysIt)
{
    // Starting on SPC lets the test check that the import switches SPC off.
    setParam ("osc2_table", 3.0f);
    ui_test::waitForTimers();
    loadWav (2, { writeWav ("harmonic3.wav", thirdHarmonicCycle()) });

    // Oscillator 2 imports into table 10, and the asserted name is the file name's first six
    // letters in capitals, "harmonic3" giving "HARMON".
    ASSERT_EQ (param ("osc2_table"), 10.0f);
    EXPECT_EQ (processor.wavetableBank.getTableName (10), "HARMON");
    EXPECT_TRUE (userTableIsSilent (processor, 9)) << "oscillator 2 imports into its own slot";
    EXPECT_TRUE (dialogs.messages.empty());

    auto& load = buttonIn (2, "LOAD WAV");
    // Right after the answer the button is still grey; only the next timer tick lights it.
    EXPECT_EQ (fillOf (load), GREY) << "lit by the timer, not by the click";
    ui_test::waitUntil ([&load] { return fillOf (load) == ORANGE.withAlpha (0.22f); });
    EXPECT_EQ (fillOf (load), ORANGE.withAlpha (0.22f));
    EXPECT_EQ (textOf (load), ORANGE);
    EXPECT_EQ (fillOf (buttonIn (2, "SPC")), GREY);

    // Oscillator 2 alone, no effects: note 69 sounds at the cycle's third harmonic.
    for (const char* id : { "osc1_level", "fx2_param3", "fx3_param3", "fx4_param4" })
        setParam (id, 0.0f);
    setParam ("osc_mix", 1.0f);
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    processor.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The note starts at the first sample; clearing the buffer after the first block stops it from
    // being sent again.
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 0.8f), 0);
    std::vector<float> out;
    for (int b = 0; b < 40; ++b)
    {
        processor.processBlock (buffer, midi);
        midi.clear();
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    // 40 blocks of 512 give 20480 samples; skipping 4096 leaves 16384, about 0.37 s at 44.1 kHz,
    // for measuring.
    const int settle = 4096;
    const int n = static_cast<int> (out.size()) - settle;
    EXPECT_GT (signal_measure::rms (out.data() + settle, n), 0.01);
    EXPECT_NEAR (signal_measure::frequencyByZeroCrossings (out.data() + settle, n, rate), 1320.0, 4.0);
    // The 440 Hz component must stay under 1% of the 1320 Hz one: the imported cycle has no
    // fundamental, so any strong 440 would mean a built-in table was played.
    EXPECT_LT (signal_measure::toneAmplitude (out.data() + settle, n, 440.0, rate),
               0.01 * signal_measure::toneAmplitude (out.data() + settle, n, 1320.0, rate));

    // The pointer leaves LOAD WAV for the bare top bar, so the picture shows the lit look and not the hover look.
    showOnDesktop().move ({ 230, 28 });
    ui_test::waitUntil ([&load] { return ! load.isOver(); });
    EXPECT_FALSE (load.isOver());
    ui_test::writePng (snapshot().getClippedImage ({ 0, 56, 561, 310 }), "osc-panels-imported.png");
}

TEST_F (OscSectionTests, TheChooserAsksForOneAudioFile)
{
    showOnDesktop().click (buttonIn (1, "LOAD WAV"));
    ASSERT_EQ (dialogs.choosers.size(), 1u);
    const auto& request = dialogs.choosers.front().request;
    EXPECT_EQ (request.title, "Load Single-Cycle WAV");
    EXPECT_EQ (request.filePatterns, "*.wav;*.aiff;*.aif");
    // The chooser opens in the user's music folder, not in the folder the test writes to.
    EXPECT_EQ (request.initialFileOrDirectory, juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
}

TEST_F (OscSectionTests, FailedImportsChangeNothingAndSayWhy)
{
    auto unreadable = wavFolder().getChildFile ("notes.wav");
    // A text file with a .wav name, so its extension alone cannot get it rejected.
    unreadable.replaceWithText ("not audio at all");

    // A readable cycle padded past what the import will read into memory.
    auto huge = writeWav ("huge.wav", thirdHarmonicCycle());
    // The file is grown to one byte past the import's size limit; the added bytes are zero.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), static_cast<std::uintmax_t> (SafeAudioFileReader::maxFileBytes + 1));

    struct Case { const char* what; juce::Array<juce::File> answer; const char* why; };
    const Case cases[] = {
        { "cancelled", {}, nullptr },
        { "missing", { wavFolder().getChildFile ("gone.wav") }, "does not exist." },
        { "a folder", { wavFolder() }, "is not a regular file." },
        { "not audio", { unreadable }, "is not a WAV or AIFF file that can be read." },
        { "too short", { writeWav ("short.wav", { 0.5f, -0.5f, 0.5f, -0.5f }) },
          "is too short: a wavetable is made from at least 8 samples." },
        { "huge", { huge }, "is too large to be a wavetable source." },
        { "a header that once trapped", { writeTrappingWav() }, "is not a WAV or AIFF file that can be read." },
        { "2 frames where 2048 are claimed", { writeClaimingWav() },
          "is too short: a wavetable is made from at least 8 samples." },
        // Its data size of -8 once sent the chunk walk back to where it stood, forever.
        { "RF64 data of -8 bytes",
          { wav_chunks::writeRf64 (wavFolder().getChildFile ("minus8.wav"), {}, { {}, 0xfffffffffffffff8 }) },
          "is not a WAV or AIFF file that can be read." },
    };

    // Starting on table 3 means a failed import must leave SPC lit and LOAD WAV unlit.
    setParam ("osc1_table", 3.0f);
    ui_test::waitForTimers();
    for (const auto& c : cases)
    {
        dialogs.messages.clear();
        loadWav (1, c.answer);
        ui_test::waitForTimers();
        // Cancellation expects no message at all; every other case expects exactly one, naming the
        // chosen file.
        decltype (dialogs.messages) expected;
        if (c.why != nullptr)
            expected.emplace_back ("Wavetable Not Loaded", "The wavetable was not loaded: the file\n"
                                                              + c.answer[0].getFullPathName() + "\n" + c.why);
        EXPECT_EQ (dialogs.messages, expected) << c.what;
        EXPECT_EQ (param ("osc1_table"), 3.0f) << c.what;
        // The user slot must stay silent and keep its default name "USR1" after each failure.
        EXPECT_TRUE (userTableIsSilent (processor, 9)) << c.what;
        EXPECT_EQ (processor.wavetableBank.getTableName (9), "USR1") << c.what;
        EXPECT_EQ (fillOf (buttonIn (1, "SPC")), AMBER.withAlpha (0.22f)) << c.what;
        EXPECT_EQ (fillOf (buttonIn (1, "LOAD WAV")), GREY) << c.what;
        EXPECT_EQ (textOf (buttonIn (1, "LOAD WAV")), AMBER.withAlpha (0.55f)) << c.what;
    }
}

TEST_F (OscSectionTests, AnAnswerAfterTheEditorClosedIsIgnored)
{
    showOnDesktop().click (buttonIn (1, "LOAD WAV"));
    ASSERT_EQ (dialogs.choosers.size(), 1u);
    closeEditor();
    // The chooser is answered only after the editor is gone, so the import must not run and table
    // 0 stays selected.
    dialogs.answer ({ writeWav ("late.wav", thirdHarmonicCycle()) });
    EXPECT_EQ (param ("osc1_table"), 0.0f);
    EXPECT_TRUE (userTableIsSilent (processor, 9));
}

TEST_F (OscSectionTests, SnapshotsOfBothPanels)
{
    ui_test::waitForTimers();
    ui_test::writePng (snapshot().getClippedImage ({ 0, 56, 561, 310 }), "osc-panels-default.png");

    // Table 5 in Scan mode on oscillator 1, and table 10 with unison 3 on oscillator 2, give the
    // selected-state picture.
    setParam ("osc1_table", 5.0f);
    setParam ("osc1_wt_mode", 2.0f);
    setParam ("osc2_table", 10.0f);
    setParam ("osc2_unison", 3.0f);
    ui_test::waitForTimers();
    const auto image = snapshot();
    ui_test::writePng (image.getClippedImage ({ 0, 56, 561, 310 }), "osc-panels-selected.png");

    // The F.E button's fill shows the accent tint over the grey.
    const auto fe = ui_test::boundsIn (*editor, buttonIn (1, "F.E")).getCentre();
    const auto sin = ui_test::boundsIn (*editor, buttonIn (1, "SIN")).getCentre();
    // Five pixels above each centre sits fill, not text; the lit F.E fill must be more than 15
    // redder than the unlit SIN fill.
    EXPECT_GT (ui_test::pixel (image, fe.x, fe.y - 5).getRed(), ui_test::pixel (image, sin.x, sin.y - 5).getRed() + 15);
}
