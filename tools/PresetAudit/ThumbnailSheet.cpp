#include "ThumbnailSheet.h"

#include <algorithm>
#include <cmath>

ThumbnailSheet::ThumbnailSheet (int numCells, int numColumns)
    : columns (numColumns),
      image (juce::Image::RGB, numColumns * cellWidth, ((numCells + numColumns - 1) / numColumns) * cellHeight, true)
{
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff15171c));
}

void ThumbnailSheet::addCell (const juce::String& title, const juce::String& detail, const audit::StereoRender& render, bool passed)
{
    const int cell = nextCell++;
    const juce::Rectangle<int> area ((cell % columns) * cellWidth, (cell / columns) * cellHeight, cellWidth, cellHeight);
    juce::Graphics g (image);

    g.setColour (juce::Colour (0xff1d2027));
    g.fillRect (area.reduced (2));
    g.setColour (passed ? juce::Colour (0xff3a4150) : juce::Colour (0xffd03030));
    g.drawRect (area.reduced (2), passed ? 1 : 2);

    const auto wave = area.reduced (6).withTrimmedTop (26).toFloat();
    const int columnsOfWave = static_cast<int> (wave.getWidth());
    const int n = render.numSamples();
    g.setColour (juce::Colour (0xff4cc3ff));
    for (int x = 0; x < columnsOfWave && n > 0; ++x)
    {
        const int from = static_cast<int> (static_cast<long long> (x) * n / columnsOfWave);
        const int to = std::max (from + 1, static_cast<int> (static_cast<long long> (x + 1) * n / columnsOfWave));
        float lo = 0.0f, hi = 0.0f;
        for (int i = from; i < to && i < n; ++i)
        {
            const auto idx = static_cast<size_t> (i);
            const float v = 0.5f * (render.left[idx] + render.right[idx]);
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }
        const float mid = wave.getCentreY(), half = wave.getHeight() * 0.5f;
        g.drawVerticalLine (static_cast<int> (wave.getX()) + x, mid - std::min (hi, 1.0f) * half, mid - std::max (lo, -1.0f) * half + 1.0f);
    }

    g.setColour (juce::Colour (0xffe8edf8));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::bold));
    g.drawText (title, area.reduced (6).withHeight (13), juce::Justification::topLeft, true);
    g.setColour (juce::Colour (0xff8a90a6));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 9.0f, juce::Font::plain));
    g.drawText (detail, area.reduced (6).withTrimmedTop (13).withHeight (12), juce::Justification::topLeft, true);
}

bool ThumbnailSheet::writePng (const juce::File& file) const
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
