#pragma once

#include "AudioMetrics.h"

#include <juce_graphics/juce_graphics.h>

// One small picture per preset: its name and verdict, a spectrogram (log frequency, 30 Hz to 16 kHz) and the
// waveform's envelope over time.
class ThumbnailSheet
{
public:
    ThumbnailSheet (int numCells, int columns);

    // One preset's picture, drawn once and placed on as many sheets as show it: first the spectrogram and the
    // waveform (any thread), then the labels and the verdict's frame (the message thread, which owns the fonts).
    static juce::Image drawPicture (const audit::StereoRender&);
    static void label (juce::Image& cell, const juce::String& title, const juce::String& detail, bool passed);

    void addCell (const juce::Image& cell);
    bool writePng (const juce::File& file) const;

private:
    static constexpr int cellWidth = 240, cellHeight = 150, textHeight = 26, waveHeight = 34;

    static void drawSpectrogram (juce::Graphics&, juce::Rectangle<int> area, const audit::StereoRender&);
    static void drawWaveform (juce::Graphics&, juce::Rectangle<float> area, const audit::StereoRender&);

    int columns;
    int nextCell = 0;
    juce::Image image;
};
