/*
 * Draws one thumbnail cell per preset and tiles the cells into a grid saved as a PNG. drawPicture
 * paints the background, a log-frequency spectrogram and a mono waveform strip, leaving a strip at
 * the top empty. label later writes the name, the detail line and a pass or fail frame into that
 * same cell. A sheet is sized for its cell count when it is constructed; addCell fills the grid
 * slots row by row, and writePng saves the result.
 */
#include "ThumbnailSheet.h"

#include <algorithm>
#include <cmath>

namespace
{
// Frames of 2048 samples give about 23.4 Hz per bin at 48 kHz.
constexpr int spectrumOrder = 11;
constexpr double lowestHz = 30.0, highestHz = 16000.0;
// -84 dBFS maps to the darkest colour and -12 dBFS to the brightest; heat clamps anything outside
// that range.
constexpr double floorDb = -84.0, ceilingDb = -12.0;

// Dark blue through violet and orange to pale yellow, as level rises.
juce::Colour heat (double normalised)
{
    const auto t = static_cast<float> (juce::jlimit (0.0, 1.0, normalised));
    const juce::Colour stops[] { juce::Colour (0xff0b0d1a), juce::Colour (0xff3b1f6e), juce::Colour (0xffb8325a),
                                 juce::Colour (0xfff08a24), juce::Colour (0xfffff3b0) };
    // Five stops make four segments. t = 0.6 gives scaled 2.4, which is 40% of the way from stop 2
    // to stop 3. At t = 1, i is held at 3 with a fraction of 1, giving the last stop.
    const float scaled = t * 4.0f;
    const int i = std::min (3, static_cast<int> (scaled));
    return stops[i].interpolatedWith (stops[i + 1], scaled - static_cast<float> (i));
}
} // namespace

// The row count is rounded up: 109 cells in 10 columns need 11 rows, an image of 2400 by 1650
// pixels. Empty slots keep the fill colour.
ThumbnailSheet::ThumbnailSheet (int numCells, int numColumns)
    : columns (numColumns),
      image (juce::Image::RGB, numColumns * cellWidth, ((numCells + numColumns - 1) / numColumns) * cellHeight, true)
{
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff15171c));
}

juce::Image ThumbnailSheet::drawPicture (const audit::StereoRender& render)
{
    juce::Image cell (juce::Image::RGB, cellWidth, cellHeight, true);
    juce::Graphics g (cell);
    const juce::Rectangle<int> area (0, 0, cellWidth, cellHeight);
    g.fillAll (juce::Colour (0xff15171c));
    g.setColour (juce::Colour (0xff1d2027));
    g.fillRect (area.reduced (2));

    // In a 240 by 150 cell the 6 px inset leaves 228 by 138. The top 26 rows are for the label and
    // the bottom 34 for the waveform, which leaves 78 rows for the spectrogram.
    auto inner = area.reduced (6);
    inner.removeFromTop (textHeight);
    const auto wave = inner.removeFromBottom (waveHeight);
    drawSpectrogram (g, inner, render);
    drawWaveform (g, wave.toFloat(), render);
    return cell;
}

void ThumbnailSheet::label (juce::Image& cell, const juce::String& title, const juce::String& detail, bool passed)
{
    juce::Graphics g (cell);
    const juce::Rectangle<int> area (0, 0, cellWidth, cellHeight);
    // The same top strip drawPicture leaves empty: 13 px for the title, then 12 px for the detail.
    const auto text = area.reduced (6).withHeight (textHeight);

    g.setColour (passed ? juce::Colour (0xff3a4150) : juce::Colour (0xffd03030));
    // The frame is drawn over the 2 px border ring of drawPicture, 2 px thick for a failure.
    g.drawRect (area.reduced (2), passed ? 1 : 2);
    g.setColour (juce::Colour (0xffe8edf8));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::bold));
    g.drawText (title, text.withHeight (13), juce::Justification::topLeft, true);
    g.setColour (juce::Colour (0xff8a90a6));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 9.0f, juce::Font::plain));
    g.drawText (detail, text.withTrimmedTop (13).withHeight (12), juce::Justification::topLeft, true);
}

void ThumbnailSheet::addCell (const juce::Image& cell)
{
    // Cells fill row by row: with 10 columns, cell 23 lands in column 3, row 2, at (720, 300).
    const int index = nextCell++;
    juce::Graphics g (image);
    g.drawImageAt (cell, (index % columns) * cellWidth, (index / columns) * cellHeight);
}

void ThumbnailSheet::drawSpectrogram (juce::Graphics& g, juce::Rectangle<int> area, const audit::StereoRender& render)
{
    const int width = area.getWidth(), height = area.getHeight();
    const int n = render.numSamples();
    const int frameLength = 1 << spectrumOrder;
    const double binHz = render.sampleRate / frameLength;
    // Hann-window power of a full-scale sine, so the colours read as dBFS.
    const double fullScale = std::pow (0.25 * frameLength, 2.0);

    for (int x = 0; x < width && n > 0; ++x)
    {
        // Each pixel column takes the spectrum of a frame centred on its share of the render, so
        // the frame starts half a frame before that point.
        const int centre = static_cast<int> (static_cast<long long> (x) * n / width);
        const auto power = audit::framePowerSpectrum (render, centre - frameLength / 2, spectrumOrder);

        for (int y = 0; y < height; ++y)
        {
            // Each pixel row covers a band of the log axis; its loudest bin is drawn.
            const auto hzAt = [height] (double row) { return lowestHz * std::pow (highestHz / lowestHz, row / height); };
            // Row 0 is the top and highest band. With 78 rows the top row spans about 14.8 to 16
            // kHz (bins 629 to 682), while the bottom row's 30 to 32.5 Hz takes just bin 1,
            // because hi is at least lo + 1.
            const auto lo = static_cast<size_t> (hzAt (height - 1 - y) / binHz);
            const auto hi = std::max (lo + 1, static_cast<size_t> (hzAt (height - y) / binHz));
            double loudest = 0.0;
            for (auto k = lo; k < hi && k < power.size(); ++k)
                loudest = std::max (loudest, power[k]);
            // The 1e-20 floor keeps log10 finite on silence; the resulting -200 dB clamps to the
            // darkest colour.
            const double db = 10.0 * std::log10 (std::max (loudest / fullScale, 1.0e-20));
            g.setColour (heat ((db - floorDb) / (ceilingDb - floorDb)));
            g.fillRect (area.getX() + x, area.getY() + y, 1, 1);
        }
    }
}

void ThumbnailSheet::drawWaveform (juce::Graphics& g, juce::Rectangle<float> wave, const audit::StereoRender& render)
{
    const int columnsOfWave = static_cast<int> (wave.getWidth());
    const int n = render.numSamples();
    g.setColour (juce::Colour (0xff4cc3ff));
    for (int x = 0; x < columnsOfWave && n > 0; ++x)
    {
        // Each pixel column covers its slice of the samples, at least one sample wide.
        const int from = static_cast<int> (static_cast<long long> (x) * n / columnsOfWave);
        const int to = std::max (from + 1, static_cast<int> (static_cast<long long> (x + 1) * n / columnsOfWave));
        // lo and hi both start at 0, so every line reaches the centre line.
        float lo = 0.0f, hi = 0.0f;
        for (int i = from; i < to && i < n; ++i)
        {
            const auto idx = static_cast<size_t> (i);
            const float v = 0.5f * (render.left[idx] + render.right[idx]);
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }
        const float mid = wave.getCentreY(), half = wave.getHeight() * 0.5f;
        // Peaks are clamped to ±1 so clipping stays inside the strip, and the extra pixel makes a
        // silent column still draw a dot.
        g.drawVerticalLine (static_cast<int> (wave.getX()) + x, mid - std::min (hi, 1.0f) * half, mid - std::max (lo, -1.0f) * half + 1.0f);
    }
}

bool ThumbnailSheet::writePng (const juce::File& file) const
{
    // The file is deleted first because a FileOutputStream opened on an existing file appends to
    // it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
