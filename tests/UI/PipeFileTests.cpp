// Named pipes (and links to them) where a user's files are read: each read refuses them before opening, so the
// window never waits for a writer, and nothing changes.
#include "UI/PresetUiFixture.h"

#include "common/PipeFile.h"

namespace
{
// List rows start 22 pixels below y 56 and are 19 high, so adding 9 aims at a row's middle;
// categories are clicked at x 190 and patches at x 450.
juce::Point<int> categoryRow (int visibleRow) { return { 190, 56 + 22 + visibleRow * 19 + 9 }; }
juce::Point<int> patchRow (int visibleRow) { return { 450, 56 + 22 + visibleRow * 19 + 9 }; }
} // namespace

class PipeFileTests : public PresetUiFixture
{
protected:
    // The answer goes straight to the chooser the IMPORT click opened, with nothing checked in
    // between.
    void import (const juce::Array<juce::File>& chosen)
    {
        showOnDesktop().click (button ("IMPORT"));
        dialogs.answer (chosen);
    }

    juce::StringArray userPresetNames()
    {
        juce::StringArray names;
        // Only entries in the USER category count, so factory presets do not affect the
        // comparisons.
        for (const auto& entry : processor.presetManager.presets)
            if (entry.category == "USER")
                names.add (entry.name);
        return names;
    }
};

TEST_F (PipeFileTests, ImportAndLoadWavRefuseAPipeOrALinkToOneWithoutWaiting)
{
    PipeFile pipe (scratch.getChildFile ("pipes/Pipe.rqpreset"));
    ASSERT_TRUE (pipe.isReady());
    PipeFile wavePipe (scratch.getChildFile ("pipes/Pipe.wav"));
    ASSERT_TRUE (wavePipe.isReady());
    const auto presetLink = pipe.linkAt (scratch.getChildFile ("links/Link.rqpreset"));
    const auto waveLink = wavePipe.linkAt (scratch.getChildFile ("links/Link.wav"));
    const auto folder = scratch.getChildFile ("Pack");
    writePreset (folder.getChildFile ("Good.rqpreset"), "Good");
    // The pack holds one readable preset and a link to the pipe, to check that one bad entry does
    // not stop the rest.
    pipe.linkAt (folder.getChildFile ("Linked.rqpreset"));

    for (const auto& chosen : { pipe.file, presetLink })
    {
        dialogs.messages.clear();
        // blocksReader must report false for both the pipe and a link to it, and the import
        // reports one unreadable file and nothing loaded.
        EXPECT_FALSE (pipe.blocksReader ([&] { import ({ chosen }); })) << chosen.getFileName();
        ASSERT_EQ (dialogs.messages.size(), 1u);
        EXPECT_EQ (dialogs.messages[0].second, "0 presets loaded from 0 folder(s).\n1 could not be read.");
    }
    // With nothing imported, no USER folder is created.
    EXPECT_FALSE (userFolder().getChildFile ("USER").exists());

    // A folder holding a link to a pipe imports the rest; the pipe is passed over without opening it, and counted.
    dialogs.messages.clear();
    EXPECT_FALSE (pipe.blocksReader ([&] { import ({ folder }); }));
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0].second, "1 presets loaded from 1 folder(s).\n1 could not be read.");
    EXPECT_EQ (userPresetNames(), juce::StringArray ({ "Good" }));

    // The current table is recorded so a refused LOAD WAV can be shown to leave it unchanged.
    const auto table = param ("osc1_table");
    for (const auto& chosen : { wavePipe.file, waveLink })
    {
        dialogs.messages.clear();
        EXPECT_FALSE (wavePipe.blocksReader ([&] {
            showOnDesktop().click (*ui_test::findButton (*editor, "LOAD WAV"));
            dialogs.answer ({ chosen });
        })) << chosen.getFileName();
        EXPECT_EQ (param ("osc1_table"), table);
        ASSERT_EQ (dialogs.messages.size(), 1u);
        EXPECT_EQ (dialogs.messages[0], std::make_pair (juce::String ("Wavetable Not Loaded"),
                                                        "The wavetable was not loaded: the file\n" + chosen.getFullPathName()
                                                            + "\nis not a regular file."));
    }
    // User slot 9 keeps its default name, so no import reached the bank.
    EXPECT_EQ (processor.wavetableBank.getTableName (9), "USR1");
}

TEST_F (PipeFileTests, PipesInTheUserFolderAreNotListedAndOneThatReplacesAListedPresetIsNotOpened)
{
    const auto real = userPresetFile ("Real");
    writePreset (real, "Real");
    PipeFile pipe (userPresetFile ("Pipe"));
    ASSERT_TRUE (pipe.isReady());
    pipe.linkAt (userPresetFile ("Link"));

    // Refreshing the browser must neither wait on the pipe nor list it or the link to it.
    EXPECT_FALSE (pipe.blocksReader ([&] { browser().refresh(); }));
    EXPECT_EQ (userPresetNames(), juce::StringArray ({ "Real" }));

    // The listed file becomes a pipe before the user picks it, from the browser or by stepping onto it.
    auto& window = showOnDesktop();
    // The entry just before the last is loaded so the > button has a next entry to step onto.
    const auto last = (int) processor.presetManager.presets.size() - 2;
    ASSERT_TRUE (processor.presetManager.loadPreset (last));
    editor->updatePresetDisplay();
    const auto strip = stripText();
    openBrowser();
    window.click (categoryRow (browser().getCategories().indexOf ("USER")));
    // The listed file is swapped for a pipe at the same path after the browser has listed it.
    ASSERT_TRUE (real.deleteFile());
    PipeFile replaced (real);
    ASSERT_TRUE (replaced.isReady());
    const auto before = allParameterValues();
    // Picking the row changes no parameter, and the browser still closes as it does after any
    // pick.
    EXPECT_FALSE (replaced.blocksReader ([&] { window.click (patchRow (0)); }));
    EXPECT_EQ (allParameterValues(), before);
    EXPECT_FALSE (browser().isVisible()) << "the browser closed as after any pick";

    EXPECT_FALSE (replaced.blocksReader ([&] { window.click (button (">")); }));
    EXPECT_EQ (allParameterValues(), before);
    const std::pair<juce::String, juce::String> warning { "Preset Not Loaded",
                                                          "The preset \"Real\" could not be loaded: the file\n"
                                                              + real.getFullPathName() + "\nis not a regular file." };
    // Each of the two attempts, the browser pick and the > step, shows the same warning once.
    EXPECT_EQ (dialogs.messages, decltype (dialogs.messages) (2, warning));
    EXPECT_EQ (stripText(), strip);
    // The preset strip and the current index stay where they were before both attempts.
    EXPECT_EQ (processor.presetManager.currentIndex, last);
}
