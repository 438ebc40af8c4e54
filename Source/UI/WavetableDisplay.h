#pragma once

#include "FiniteSlider.h"
#include "RepaintWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class OstrelWaveAudioProcessor;

// The "WAVE SCANNER": a perspective waterfall of each oscillator's table, drawn from the display's own
// approximations (never from the bank), with the table badges, oscillator 1's readout and the mix controls.
class WavetableDisplay : public juce::Component, public juce::Timer
{
public:
    using Frames = std::vector<std::vector<float>>;

    explicit WavetableDisplay (OstrelWaveAudioProcessor& owner);
    ~WavetableDisplay() override;

    static std::vector<float> generateWave (int tableIndex, float morph, int numSamples);
    static juce::String tableName (int tableIndex);
    static void rebuildCache (int tableIndex, Frames& cache);

    // The nine built-in tables, item ID = table index + 1, none ticked.
    static juce::PopupMenu createTableMenu();

    // Pops the table menu up under the oscillator's badge; the choice arrives asynchronously.
    void showTableMenu (bool forOsc1);

    // What the table menu does with its result: 0 (dismissed) changes nothing.
    void chooseTable (bool forOsc1, int menuResult);

    // Oscillator 1's position line, as painted.
    juce::String readoutText() const;

    // While another panel lies over the drawing (the editor's matrix), the display neither paints nor repaints
    // it and its badges take no clicks; the mix controls below stay in use and the scan clock runs on.
    void setDrawingCovered (bool covered);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int numFrames = 12;
    static constexpr int samplesPerFrame = 64;

private:
    // One oscillator's waterfall, kept as coverage masks: every fill and line of it is the oscillator's one colour,
    // so painting that colour through a mask gives the same pixels. The frames' fills cost most of a paint; a
    // mask is kept for each highlighted frame drawn so far (Scan mode visits them all, over and over), until the
    // table, the oscillator's alpha, the area or the display scale changes.
    struct WaterfallLayer
    {
        std::vector<std::pair<int, juce::Image>> masks; // highlighted frame, its mask
        int table = -1;
        float alpha = -1.0f, scale = 0.0f;
        juce::Rectangle<float> area;
        juce::Rectangle<int> bounds;

        const juce::Image& maskFor (int active, int pixelWidth, int pixelHeight, const std::function<void (juce::Image&)>& draw);
    };

    void timerCallback() override;
    void paintWaterfall (juce::Graphics&, WaterfallLayer&, const Frames&, int table, juce::Colour,
                         juce::Rectangle<float> area, float position, float alpha);
    void advance (float& scanPos, const std::atomic<float>* wtMode, const std::atomic<float>* position) const;
    void drawFloorGrid (juce::Graphics&) const;
    void drawBadges (juce::Graphics&, int osc1Table, int osc2Table, float mix);

    OstrelWaveAudioProcessor& processor;

    FiniteSlider mixSlider;
    juce::ComboBox modeCombo;
    juce::Label mixLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modeAttachment;

    std::atomic<float>* osc1TableValue = nullptr;
    std::atomic<float>* osc1PositionValue = nullptr;
    std::atomic<float>* osc1WtModeValue = nullptr;
    std::atomic<float>* osc2TableValue = nullptr;
    std::atomic<float>* osc2PositionValue = nullptr;
    std::atomic<float>* osc2WtModeValue = nullptr;
    std::atomic<float>* oscMixValue = nullptr;
    RepaintWatch<6> drawnFrom;

    Frames cache1, cache2;
    int cachedTable1 = -1, cachedTable2 = -1;
    float scanPos1 = 0.0f, scanPos2 = 0.0f;
    juce::Rectangle<int> badge1, badge2;
    bool tableMenuOpen = false;
    bool drawingCovered = false;
    WaterfallLayer layer1, layer2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableDisplay)
};
