// The strip, the current entry and SAVE after the playing preset's file was changed outside the plug-in, and what a
// save answered with Return, then Return again, does to every file: the real editor, its real save dialog and its
// real question windows.
#include "UI/PresetUiFixture.h"

#include "OutsideInput/UserFile.h"
#include "common/PipeFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
double cutoffIn (const juce::File& file)
{
    const auto root = PresetFile::read (file);
    return root != nullptr ? root->getDoubleAttribute ("filter_cutoff") : -1.0;
}

juce::Component* modalWindow() { return juce::Component::getCurrentlyModalComponent(); }

// A key to a window as the user presses it there; the window first gets the focus back (tests share one display).
bool pressKey (juce::Component& window, int keyCode)
{
    if (! window.hasKeyboardFocus (true))
        window.getPeer()->handleFocusGain();
    return window.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
}

// Every entry of the folder with what it holds ("<not a file>" for a pipe or a folder), so a test sees any change.
std::map<juce::String, juce::String> folderContents (const juce::File& folder)
{
    std::map<juce::String, juce::String> contents;
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
    {
        juce::MemoryBlock bytes;
        contents[child.getFileName()] = UserFile::readWhole (child, 4 << 20, bytes) ? bytes.toString() : "<not a file>";
    }
    return contents;
}
} // namespace

class CurrentPresetTests : public PresetUiFixture
{
protected:
    void SetUp() override
    {
        PresetUiFixture::SetUp();
        EditorDialogs::questionHook = nullptr; // the real question windows, answered by their keys
    }

    juce::File user (const juce::String& name) const { return userPresetFile (name); }

    // USER holds Alpha, Bravo and Charlie with three sounds; Alpha is picked in the browser and then edited.
    void loadAlphaAndEdit()
    {
        userFolder().deleteRecursively();
        for (const auto& [name, cutoff] : { std::pair { "Alpha", 500.0f }, { "Bravo", 1500.0f }, { "Charlie", 2500.0f } })
        {
            setParam ("filter_cutoff", cutoff);
            ASSERT_TRUE (writePreset (user (name), name));
        }
        openEditor();
        auto& window = showOnDesktop();
        openBrowser();
        window.click ({ 190, 56 + 22 + browser().getCategories().indexOf ("USER") * 19 + 9 });
        window.click ({ 450, 56 + 22 + 9 }); // the first USER patch
        ASSERT_EQ (stripText(), "USER  /  Alpha");
        ASSERT_FLOAT_EQ (param ("filter_cutoff"), 500.0f);
        setParam ("filter_cutoff", 700.0f);
    }

    // The entry of this file in the browser's USER list, or -1.
    int listedIndexOf (const juce::File& file)
    {
        const auto& presets = processor.presetManager.presets;
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].file == file && presets[i].category == "USER")
                return (int) i;
        return -1;
    }

    juce::AlertWindow* openSaveDialog()
    {
        showOnDesktop().click (button ("SAVE"));
        return dynamic_cast<juce::AlertWindow*> (modalWindow());
    }

    juce::File delta() const { return scratch.getChildFile ("Delta.rqpreset"); }
};

// Renamed, deleted, replaced by another preset, another file renamed to its name, made unreadable: after any rebuild
// the current entry is Alpha's only while Alpha's file still holds what was loaded; otherwise there is none, the strip
// and SAVE still name Alpha, and Return saves only where no file stands, while Return again keeps any file there.
TEST_F (CurrentPresetTests, OutsideChangesToThePlayingPresetsFile)
{
    const auto alpha = user ("Alpha");
    const auto bravo = user ("Bravo");
    const auto large = juce::String::repeatedString ("x", (int) PresetFile::maxDocumentBytes + 1);
    std::unique_ptr<PipeFile> pipe;
    const struct
    {
        const char* change;
        std::function<void()> apply;
        bool staysCurrent; // the entry of Alpha's file is still the current one
        bool returnSaves;  // Return in the save dialog writes Alpha's file at once, with no question
    } cases[] = {
        { "untouched", [] {}, true, true },
        { "rewritten with the same bytes", [&] {
              juce::MemoryBlock bytes;
              ASSERT_TRUE (alpha.loadFileAsData (bytes) && alpha.replaceWithData (bytes.getData(), bytes.getSize()));
          }, true, true },
        { "renamed", [&] { ASSERT_TRUE (alpha.moveFileTo (user ("Zulu"))); }, false, true },
        { "deleted", [&] { ASSERT_TRUE (alpha.deleteFile()); }, false, true },
        { "replaced by another preset", [&] { ASSERT_TRUE (bravo.copyFileTo (alpha)); }, false, false },
        { "another file renamed to its name", [&] { ASSERT_TRUE (bravo.moveFileTo (alpha)); }, false, false },
        { "grown too large to read", [&] { ASSERT_TRUE (alpha.replaceWithText (large)); }, false, false },
        { "replaced by a pipe", [&] {
              ASSERT_TRUE (alpha.deleteFile());
              pipe = std::make_unique<PipeFile> (alpha);
              ASSERT_TRUE (pipe->isReady());
          }, false, false },
        { "made unreadable", [&] { ASSERT_EQ (::chmod (alpha.getFullPathName().toRawUTF8(), 0), 0); }, false, false },
    };
    ASSERT_TRUE (writePreset (delta(), "Delta"));

    for (const auto& c : cases)
    {
        // The superuser reads a file whatever its mode.
        if (juce::String (c.change) == "made unreadable" && ::geteuid() == 0)
            continue;

        for (const auto* rebuild : { "the editor reopened", "an import" })
        {
            const auto what = juce::String (c.change) + ", then " + rebuild;
            SCOPED_TRACE (what);
            pipe.reset();
            loadAlphaAndEdit();
            c.apply();
            if (juce::String (rebuild) == "an import")
            {
                showOnDesktop().click (button ("IMPORT"));
                dialogs.answer ({ delta() });
            }
            else
            {
                openEditor();
            }

            const auto& manager = processor.presetManager;
            EXPECT_EQ (stripText(), "USER  /  Alpha") << "the strip names the sound that plays";
            EXPECT_EQ (manager.currentIndex, c.staysCurrent ? listedIndexOf (alpha) : -1);
            if (juce::String (c.change) == "renamed")
                ui_test::writePng (snapshot(), "strip-after-the-playing-preset-was-renamed.png");

            const auto before = folderContents (userFolder().getChildFile ("USER"));
            auto* saveDialog = openSaveDialog();
            ASSERT_NE (saveDialog, nullptr);
            EXPECT_EQ (saveDialog->getTextEditorContents ("name"), "Alpha");
            pressKey (*saveDialog, juce::KeyPress::returnKey);

            auto expected = before;
            if (c.returnSaves)
            {
                ASSERT_TRUE (ui_test::waitUntil ([&] { return std::abs (cutoffIn (alpha) - 700.0) < 0.01; }));
                EXPECT_EQ (modalWindow(), nullptr) << "no question";
                // Return again reaches SAVE, which kept the focus from its click: it opens the dialog once more.
                pressKey (*editor, juce::KeyPress::returnKey);
                if (auto* again = modalWindow())
                {
                    EXPECT_EQ (again->getName(), "Save Preset");
                    juce::Component::SafePointer<juce::Component> closing (again);
                    pressKey (*again, juce::KeyPress::escapeKey);
                    ASSERT_TRUE (ui_test::waitUntil ([&] { return closing == nullptr || ! closing->isCurrentlyModal(); }));
                }
                expected[alpha.getFileName()] = alpha.loadFileAsString();
                EXPECT_EQ (manager.currentIndex, listedIndexOf (alpha)) << "the saved file is the current entry";
            }
            else
            {
                ASSERT_TRUE (ui_test::waitUntil (
                    [] { return modalWindow() != nullptr && modalWindow()->getName() == "File already exists"; }));
                juce::Component::SafePointer<juce::Component> question (modalWindow());
                if (juce::String (c.change) == "replaced by another preset")
                    ui_test::writePng (ui_test::snapshot (*question), "question-saving-over-a-changed-preset.png");
                pressKey (*question, juce::KeyPress::returnKey);
                ASSERT_TRUE (ui_test::waitUntil ([&] { return question == nullptr; })) << "the answer was given";
                EXPECT_EQ (manager.currentIndex, -1);
            }
            EXPECT_EQ (folderContents (userFolder().getChildFile ("USER")), expected);
            EXPECT_EQ (stripText(), "USER  /  Alpha");
            pipe.reset();
            ::chmod (alpha.getFullPathName().toRawUTF8(), 0644);
        }
    }
}

// With no current entry, "<" and ">" step from where the playing preset's file would be listed.
TEST_F (CurrentPresetTests, StepsGoFromWhereTheGoneFileStood)
{
    loadAlphaAndEdit();
    ASSERT_TRUE (user ("Alpha").deleteFile());
    openEditor();
    ASSERT_EQ (processor.presetManager.currentIndex, -1);

    showOnDesktop().click (button (">"));
    EXPECT_EQ (stripText(), "USER  /  Bravo");
    EXPECT_FLOAT_EQ (param ("filter_cutoff"), 1500.0f);

    loadAlphaAndEdit();
    ASSERT_TRUE (user ("Alpha").moveFileTo (user ("Bz")));
    openEditor();
    showOnDesktop().click (button ("<"));
    EXPECT_EQ (processor.presetManager.presets[(size_t) processor.presetManager.currentIndex].category, "STAB")
        << "the last factory preset comes before the first user preset";
}
