#pragma once

#include "AudioMetrics.h"

#include <juce_graphics/juce_graphics.h>

// One small picture per preset: the waveform's envelope over time, its name and its verdict.
class ThumbnailSheet
{
public:
    ThumbnailSheet (int numCells, int columns);

    void addCell (const juce::String& title, const juce::String& detail, const audit::StereoRender&, bool passed);
    bool writePng (const juce::File& file) const;

private:
    static constexpr int cellWidth = 240, cellHeight = 110;
    int columns;
    int nextCell = 0;
    juce::Image image;
};
