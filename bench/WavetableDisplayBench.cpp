#include "PluginProcessor.h"
#include "UI/OstrelWaveLookAndFeel.h"
#include "UI/WavetableDisplay.h"

#include <benchmark/benchmark.h>

// The scanner repaints 30 times a second while the editor is open: the paint must stay well inside a frame.
namespace
{
// The framework is set up here rather than in a file-scope static: a static's shutdown at exit would run
// after the framework's own statics are gone.
struct DisplayOnImage
{
    DisplayOnImage()
    {
        display.setLookAndFeel (&lookAndFeel);
        display.setBounds (0, 0, 718, 310);
    }

    ~DisplayOnImage() { display.setLookAndFeel (nullptr); }

    void tick() { static_cast<juce::Timer&> (display).timerCallback(); }

    void paint()
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF0A0B10));
        display.paintEntireComponent (g, false);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    OstrelWaveAudioProcessor processor;
    OstrelWaveLookAndFeel lookAndFeel;
    WavetableDisplay display { processor };
    juce::Image image { juce::Image::ARGB, 718, 310, true };
};
} // namespace

// Both waterfalls (the default mix shows oscillator 2 too), the badges, the readout and the mix controls.
static void BM_ScannerRepaintFromCaches (benchmark::State& state)
{
    DisplayOnImage bench;
    bench.paint(); // builds the caches
    for (auto _ : state)
    {
        bench.paint();
        benchmark::DoNotOptimize (bench.image.getPixelAt (300, 150));
    }
}
BENCHMARK (BM_ScannerRepaintFromCaches)->Unit (benchmark::kMicrosecond);

// A paint after the highlighted frame moved (Scan mode at speed, or the position knob turning): the highlight
// keeps running through the same twelve frames, whose drawings are kept after their first round.
static void BM_ScannerRepaintAfterTheHighlightMoved (benchmark::State& state)
{
    DisplayOnImage bench;
    auto* position1 = bench.processor.apvts.getParameter ("osc1_position");
    auto* position2 = bench.processor.apvts.getParameter ("osc2_position");
    auto* mode1 = bench.processor.apvts.getParameter ("osc1_wt_mode");
    auto* mode2 = bench.processor.apvts.getParameter ("osc2_wt_mode");
    // Scan: each tick moves the highlight by position x 4 / 30 of the table.
    mode1->setValueNotifyingHost (1.0f);
    mode2->setValueNotifyingHost (1.0f);
    position1->setValueNotifyingHost (1.0f);
    position2->setValueNotifyingHost (1.0f);
    bench.paint();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < 3; ++i) // 0.4 of the table: always a different frame
            bench.tick();
        state.ResumeTiming();
        bench.paint();
        benchmark::DoNotOptimize (bench.image.getPixelAt (300, 150));
    }
}
BENCHMARK (BM_ScannerRepaintAfterTheHighlightMoved)->Unit (benchmark::kMicrosecond);

// A paint after both tables changed: both waterfalls are drawn afresh, as on the first round of a scan.
static void BM_ScannerRepaintAfterTheTablesChanged (benchmark::State& state)
{
    DisplayOnImage bench;
    auto* table1 = bench.processor.apvts.getParameter ("osc1_table");
    auto* table2 = bench.processor.apvts.getParameter ("osc2_table");
    bench.paint();
    int table = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        table = (table + 1) % 9;
        table1->setValueNotifyingHost (table1->convertTo0to1 (static_cast<float> (table)));
        table2->setValueNotifyingHost (table2->convertTo0to1 (static_cast<float> ((table + 4) % 9)));
        state.ResumeTiming();
        bench.paint();
        benchmark::DoNotOptimize (bench.image.getPixelAt (300, 150));
    }
}
BENCHMARK (BM_ScannerRepaintAfterTheTablesChanged)->Unit (benchmark::kMicrosecond);

// What a table change costs the next paint: 12 frames of 64 points.
static void BM_ScannerCacheRebuild (benchmark::State& state)
{
    WavetableDisplay::Frames cache;
    int table = 0;
    for (auto _ : state)
    {
        WavetableDisplay::rebuildCache (table, cache);
        table = (table + 1) % 9;
        benchmark::DoNotOptimize (cache.back().back());
    }
}
BENCHMARK (BM_ScannerCacheRebuild)->Unit (benchmark::kMicrosecond);
