#include "BenchGui.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "UI/EditorLayout.h"
#include "common/XDisplaySupport.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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

// CPU seconds of another process (the X server, whose pid OSTREL_XSERVER_PID names), or -1 when unknown: each
// repaint costs the server its share too.
double serverCpuSeconds()
{
    const char* pid = std::getenv ("OSTREL_XSERVER_PID");
    if (pid == nullptr)
        return -1.0;
    std::ifstream file (std::string ("/proc/") + pid + "/stat");
    std::string line;
    if (! std::getline (file, line))
        return -1.0;
    // Fields after the parenthesised command name; utime and stime are the 14th and 15th of the whole line.
    std::istringstream fields (line.substr (line.rfind (')') + 2));
    std::string field;
    double ticks = 0.0;
    for (int index = 3; index <= 15 && fields >> field; ++index)
        if (index >= 14)
            ticks += std::stod (field);
    return ticks / static_cast<double> (sysconf (_SC_CLK_TCK));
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

// What the LFO panel's animated preview costs each of its 30 repaints a second, as the window's repaint
// manager paints it: a cleared image just the size of the dirty strip, the whole tree painted through its clip.
void BM_EditorLFOPreviewRepaint (benchmark::State& state)
{
    startGuiForBenchmarks();
    OstrelWaveAudioProcessor processor;
    OpenEditor open (processor);
    paintWhole (*open.editor);
    const auto lfoPanel = EditorLayout::lfoPanel();
    const auto strip = EditorLayout::lfoPreview (lfoPanel.getWidth()) + lfoPanel.getPosition();
    juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);
    for (auto _ : state)
    {
        image.clear (image.getBounds());
        juce::LowLevelGraphicsSoftwareRenderer context (image, -strip.getPosition(), juce::RectangleList<int> (image.getBounds()));
        juce::Graphics g (context);
        open.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_EditorLFOPreviewRepaint)->Unit (benchmark::kMicrosecond);

// One iteration is two seconds of a window sitting open and idle on screen; core_pct is the process's CPU time
// over them, xserver_pct the X server's when OSTREL_XSERVER_PID gives its pid (clock-tick resolution: run
// several times).
void measureIdleOnScreen (benchmark::State& state, juce::Component& window)
{
    ignoreXErrors();
    const bool onScreen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    if (onScreen)
    {
        window.addToDesktop (0);
        window.setVisible (true);
    }
    pumpMessagesFor (0.5);

    double busy = 0.0, serverBusy = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        const double cpuBefore = cpuSeconds();
        const double serverBefore = serverCpuSeconds();
        const double wallBefore = juce::Time::getMillisecondCounterHiRes();
        pumpMessagesFor (2.0);
        busy += cpuSeconds() - cpuBefore;
        serverBusy += serverCpuSeconds() - serverBefore;
        wall += (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    }
    state.counters["core_pct"] = 100.0 * busy / wall;
    if (serverCpuSeconds() >= 0.0)
        state.counters["xserver_pct"] = 100.0 * serverBusy / wall;
    state.counters["on_screen"] = onScreen ? 1.0 : 0.0;
    if (onScreen)
        window.removeFromDesktop();
}

void BM_EditorIdleTimers (benchmark::State& state)
{
    startGuiForBenchmarks();
    OstrelWaveAudioProcessor processor;
    OpenEditor open (processor);
    measureIdleOnScreen (state, *open.editor);
}
BENCHMARK (BM_EditorIdleTimers)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();

// The floor under the figure above: an empty window of the editor's size costs the framework's own refresh
// timer and X traffic.
void BM_EmptyWindowIdle (benchmark::State& state)
{
    startGuiForBenchmarks();
    juce::Component window;
    window.setSize (1280, 760);
    measureIdleOnScreen (state, window);
}
BENCHMARK (BM_EmptyWindowIdle)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
} // namespace
