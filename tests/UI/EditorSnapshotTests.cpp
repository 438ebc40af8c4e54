#include "UI/EditorFixture.h"

namespace
{
// Perceived lightness, 0 to 255.
float luma (juce::Colour c) { return 0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue(); }

// The part of a component the window shows: its bounds clipped by every ancestor's.
juce::Rectangle<int> shownArea (const juce::Component& editor, const juce::Component& component)
{
    auto area = ui_test::boundsIn (editor, component);
    for (auto* parent = component.getParentComponent(); parent != nullptr && parent != &editor; parent = parent->getParentComponent())
        area = area.getIntersection (ui_test::boundsIn (editor, *parent));
    return area;
}

bool isShownIn (const juce::Component& editor, const juce::Component& component)
{
    for (auto* c = &component; c != nullptr && c != &editor; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}
} // namespace

// Renders the whole window in the states a person should look at, into build/ui-snapshots/editor-*.png.
class EditorSnapshots : public EditorFixture
{
protected:
    void write (const juce::String& name)
    {
        ui_test::waitForTimers();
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

TEST_F (EditorSnapshots, HoveredAndFocusedControls)
{
    auto& window = showOnDesktop();
    setParam ("osc2_table", 10.0f); // oscillator 2's LOAD WAV lit, as after an import
    ui_test::waitForTimers();

    auto* loadWav = ui_test::findFirst<juce::Button> (*editor, [] (juce::Button& b) {
        return b.getButtonText() == "LOAD WAV" && b.getParentComponent()->getX() > 0;
    });
    ASSERT_NE (loadWav, nullptr);
    const std::pair<const char*, juce::Component*> hovered[] {
        { "hover-master", &byId ("master_volume") },
        { "hover-load-wav", loadWav },
        { "hover-import", &button ("IMPORT") },
        { "hover-lfo-tab", &button ("LFO 2") },
    };
    for (const auto& [name, control] : hovered)
    {
        window.move (ui_test::boundsIn (*editor, *control).getCentre());
        write (name);
    }

    window.move ({ 230, 28 });
    auto* combo = ui_test::findFirst<juce::ComboBox> (*editor);
    ASSERT_NE (combo, nullptr);
    combo->grabKeyboardFocus();
    write ("focus-combo");
}

// Every lit, hovered and focused look is drawn in colours chosen against the panels' dark ground. Where the art
// put a bright band under a control (LOAD WAV lay on the oscillator title bands), the lit look vanished.
TEST_F (EditorSnapshots, EveryControlLiesOnTheArtsDarkGround)
{
    juce::Image art (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (art);
        editor->paint (g);
    }
    ui_test::writePng (art, "editor-art.png");

    int controls = 0;
    ui_test::forEachDescendant (*editor, [&] (juce::Component& c) {
        const bool control = dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr
                          || dynamic_cast<juce::Slider*> (&c) != nullptr;
        if (! control || ! isShownIn (*editor, c))
            return;
        ++controls;

        // Inside the edge: a control may touch a panel's frame line.
        const auto area = shownArea (*editor, c).reduced (1);
        float brightest = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                brightest = std::max (brightest, luma (art.getPixelAt (x, y)));
        const auto* asButton = dynamic_cast<juce::Button*> (&c);
        EXPECT_LT (brightest, 60.0f) << (asButton != nullptr ? asButton->getButtonText() : c.getComponentID()) << " at "
                                     << area.toString();
    });
    EXPECT_GT (controls, 100);
}
