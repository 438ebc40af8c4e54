#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "Presets/PresetFile.h"

#include "BenchGui.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

// The preset browser with 1000 presets in the list (the 109 factory presets and 891 in USER): opening it over
// the editor, rebuilding its lists, and the repaint after one wheel step over the patch column. And the import
// of a folder whose category folders all hold a different preset of one name.
namespace
{
constexpr int userPresetCount = 891;
const juce::Rectangle<int> patchColumn { 270, 56, 368, 350 };
const juce::Point<int> inPatchColumn { 450, 200 };

// A user folder of its own under a temporary HOME, so the user's real presets are neither read nor touched.
class TemporaryHome
{
public:
    TemporaryHome() : previousHome (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "")
    {
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }

private:
    juce::String previousHome;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("ostrel-bench-home", {});
};

juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<int> where)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), where.toFloat(), {},
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, where.toFloat(), now, 0, false };
}

class BrowserWithThousandPresets
{
public:
    BrowserWithThousandPresets()
    {
        const auto document = PresetFile::create (processor, "Bench", "USER");
        const auto user = PresetManager::getUserPresetFolder().getChildFile ("USER");
        user.createDirectory();
        for (int i = 0; i < userPresetCount; ++i)
            PresetFile::write (*document, user.getChildFile ("Bench_" + juce::String (i).paddedLeft ('0', 4) + ".rqpreset"));

        editor = std::make_unique<OstrelWaveAudioProcessorEditor> (processor);
        browser = findBrowser();
    }

    ~BrowserWithThousandPresets()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    PresetBrowser* findBrowser() const
    {
        for (auto* child : editor->getChildren())
            if (auto* found = dynamic_cast<PresetBrowser*> (child))
                return found;
        return nullptr;
    }

    // The USER category, sixth in the category column: its 891 patches fill the patch column.
    void selectUserCategory()
    {
        browser->mouseDown (mouseEventAt (*browser, { 190, 56 + 22 + 5 * 19 + 9 }));
    }

    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, true);
    }

    TemporaryHome home;
    OstrelWaveAudioProcessor processor;
    std::unique_ptr<OstrelWaveAudioProcessorEditor> editor;
    PresetBrowser* browser = nullptr;
    juce::Image frame { juce::Image::ARGB, 1280, 760, true };
};

// Showing the browser and drawing the first whole frame of the window, with the 891 USER patches listed.
void BM_BrowserOpen (benchmark::State& state)
{
    startGuiForBenchmarks();
    BrowserWithThousandPresets bench;
    if (bench.browser == nullptr || bench.processor.presetManager.presets.size() != 1000)
    {
        state.SkipWithError ("the list does not hold 1000 presets");
        return;
    }
    bench.selectUserCategory();
    for (auto _ : state)
    {
        bench.editor->showBrowser();
        bench.paint (bench.editor->getLocalBounds());
        state.PauseTiming();
        bench.editor->hideBrowser();
        state.ResumeTiming();
    }
}

// Rebuilding the manager's list from disk and the browser's lists from it.
void BM_BrowserRefresh (benchmark::State& state)
{
    startGuiForBenchmarks();
    BrowserWithThousandPresets bench;
    for (auto _ : state)
        bench.browser->refresh();
}

// One wheel step over the patch column and the repaint of that column (what the step invalidates).
void BM_BrowserScrollRepaint (benchmark::State& state)
{
    startGuiForBenchmarks();
    BrowserWithThousandPresets bench;
    bench.editor->showBrowser();
    bench.selectUserCategory();
    auto& browser = *bench.browser;
    const auto event = mouseEventAt (browser, inPatchColumn);
    juce::MouseWheelDetails down {};
    down.deltaY = -1.0f;

    int steps = 0;
    for (auto _ : state)
    {
        if (++steps == userPresetCount - 17)
        {
            state.PauseTiming();
            bench.selectUserCategory(); // back to the top
            steps = 0;
            state.ResumeTiming();
        }
        browser.mouseWheelMove (event, down);
        bench.paint (patchColumn);
    }
}

// A folder of `count` category folders, each holding "Same.rqpreset" with bytes of its own.
juce::File folderOfOneName (const juce::AudioProcessor& processor, int count)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("One Name");
    folder.deleteRecursively();
    for (int i = 0; i < count; ++i)
    {
        const auto category = folder.getChildFile ("Cat_" + juce::String (i).paddedLeft ('0', 4));
        category.createDirectory();
        PresetFile::write (*PresetFile::create (processor, "Same " + juce::String (i), "USER"),
                           category.getChildFile ("Same.rqpreset"));
    }
    return folder;
}

// Importing it into an empty USER: every copy but the first takes a numbered name.
void BM_ImportOneNameFromManyFolders (benchmark::State& state)
{
    startGuiForBenchmarks();
    TemporaryHome home;
    OstrelWaveAudioProcessor processor;
    auto& manager = processor.presetManager;
    const auto count = (int) state.range (0);
    const auto folder = folderOfOneName (processor, count);
    const auto user = PresetManager::getUserPresetFolder();
    state.SetComplexityN (count);

    for (auto _ : state)
    {
        state.PauseTiming();
        user.deleteRecursively();
        manager.refresh();
        state.ResumeTiming();

        if (manager.importFromFolder (folder) != count)
        {
            state.SkipWithError ("not every preset was imported");
            return;
        }
    }
    state.SetItemsProcessed (state.iterations() * count);
}
} // namespace

BENCHMARK (BM_ImportOneNameFromManyFolders)->Arg (250)->Arg (500)->Arg (1000)->Unit (benchmark::kMillisecond)->Complexity();
BENCHMARK (BM_BrowserOpen)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BrowserRefresh)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BrowserScrollRepaint)->Unit (benchmark::kMillisecond);
