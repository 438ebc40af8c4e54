#include "UI/EditorFixture.h"

// Renders the whole window in the states a person should look at, into build/ui-snapshots/editor-*.png.
class EditorSnapshots : public EditorFixture
{
protected:
    void write (const juce::String& name)
    {
        ui_test::tick();
        EXPECT_TRUE (ui_test::writePng (snapshot(), "editor-" + name + ".png")) << name;
    }
};

TEST_F (EditorSnapshots, DefaultState) { write ("default"); }

TEST_F (EditorSnapshots, LearnModeWithASelectedAndAMappedControl)
{
    auto& window = showOnDesktop();
    ui_test::trigger (button ("MIDI MAP"));
    write ("learn");
    processor.midiMappings.setMapping (74, "master_volume");
    write ("learn-mapped");
    window.click (byId ("master_volume"));
    write ("learn-selected-mapped");
    processor.midiMappings.setMapping (74, {});
    write ("learn-selected");
}

TEST_F (EditorSnapshots, BrowserOpen)
{
    showOnDesktop();
    editor->showBrowser();
    write ("browser");
}

TEST_F (EditorSnapshots, MatrixShown)
{
    ui_test::trigger (button ("MATRIX"));
    write ("matrix");
}

TEST_F (EditorSnapshots, HoveredMasterKnob)
{
    auto& window = showOnDesktop();
    window.move (ui_test::boundsIn (*editor, byId ("master_volume")).getCentre());
    write ("hover-master");
}
