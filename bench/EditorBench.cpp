#include "BenchGui.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "common/XDisplaySupport.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// The editor window: opening it (construction to its first full paint), one full repaint at 1280 x 760, and
// the share of one core its 30 Hz timers take while the window sits open and idle (needs an X display, so that
// their repaints really paint; without one it reports only the timers' own work).
namespace
{

juce::Image paintWhole (juce::Component& editor)
{
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), false);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}

struct OpenEditor
{
    explicit OpenEditor (OstrelWaveAudioProcessor& p)
        : processor (p), editor (dynamic_cast<OstrelWaveAudioProcessorEditor*> (p.createEditorIfNeeded()))
    {
    }

    ~OpenEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    OstrelWaveAudioProcessor& processor;
    std::unique_ptr<OstrelWaveAudioProcessorEditor> editor;
};

double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// Waits for each message as a real message loop does; the editor's own 30 Hz timer keeps them coming.
void pumpMessagesFor (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

void BM_EditorOpenToFirstPaint (benchmark::State& state)
{
    startGuiForBenchmarks();
    OstrelWaveAudioProcessor processor;
    for (auto _ : state)
    {
        OpenEditor open (processor);
        benchmark::DoNotOptimize (paintWhole (*open.editor));
    }
}
BENCHMARK (BM_EditorOpenToFirstPaint)->Unit (benchmark::kMillisecond);

void BM_EditorFullRepaint (benchmark::State& state)
{
    startGuiForBenchmarks();
    OstrelWaveAudioProcessor processor;
    OpenEditor open (processor);
    paintWhole (*open.editor);
    for (auto _ : state)
        benchmark::DoNotOptimize (paintWhole (*open.editor));
}
BENCHMARK (BM_EditorFullRepaint)->Unit (benchmark::kMillisecond);

// One iteration is two seconds of an open, idle window on screen; core_pct is the process's CPU time over them.
void BM_EditorIdleTimers (benchmark::State& state)
{
    startGuiForBenchmarks();
    OstrelWaveAudioProcessor processor;
    OpenEditor open (processor);
    ignoreXErrors();
    const bool onScreen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    if (onScreen)
    {
        open.editor->addToDesktop (0);
        open.editor->setVisible (true);
    }
    pumpMessagesFor (0.5);

    double busy = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        const double cpuBefore = cpuSeconds();
        const double wallBefore = juce::Time::getMillisecondCounterHiRes();
        pumpMessagesFor (2.0);
        busy += cpuSeconds() - cpuBefore;
        wall += (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    }
    state.counters["core_pct"] = 100.0 * busy / wall;
    state.counters["on_screen"] = onScreen ? 1.0 : 0.0;
    if (onScreen)
        open.editor->removeFromDesktop();
}
BENCHMARK (BM_EditorIdleTimers)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
} // namespace
