#pragma once

// Helpers for the editor panels' tests: automation from another thread, reading a drawn curve back out of a
// snapshot, and raw values a host or a damaged state could leave behind.
#include "UI/EditorFixture.h"

#include <cmath>
#include <limits>
#include <thread>

namespace panel_test
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Sets a parameter as host automation does: from a thread that is not the message thread.
inline void automate (OstrelWaveAudioProcessor& processor, const juce::String& id, float realValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    std::thread ([parameter, realValue] { parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue)); }).join();
}

// Writes straight into a raw value, the way nothing but a broken host or state could.
inline void poke (OstrelWaveAudioProcessor& processor, const juce::String& id, float rawValue)
{
    auto* raw = processor.apvts.getRawParameterValue (id);
    ASSERT_NE (raw, nullptr) << id;
    raw->store (rawValue);
}

inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue());
}

// The row in column x, between rows y0 and y1 (exclusive), whose pixel comes closest to the stroke colour:
// where a curve drawn in that colour crosses the column.
inline int strokeRow (const juce::Image& image, int x, int y0, int y1, juce::Colour stroke)
{
    int best = y0;
    for (int y = y0; y < y1; ++y)
        if (colourDistance (image.getPixelAt (x, y), stroke) < colourDistance (image.getPixelAt (x, best), stroke))
            best = y;
    return best;
}

// True when every pixel of `area` is fully transparent (the panel drew nothing there).
inline bool nothingDrawnIn (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// A panel on its own, at its size in the editor, rendered without the window behind it.
template <typename Panel>
juce::Image renderAlone (OstrelWaveAudioProcessor& processor, juce::Rectangle<int> bounds)
{
    Panel panel (processor);
    panel.setBounds (bounds.withZeroOrigin());
    return ui_test::snapshot (panel);
}

// Builds and destroys a panel many times, then moves every parameter: a listener left behind by any of the
// destroyed panels would be called on freed memory.
template <typename Panel>
void churnThenChangeEveryParameter (OstrelWaveAudioProcessor& processor, juce::Rectangle<int> bounds, int times = 50)
{
    for (int i = 0; i < times; ++i)
    {
        Panel panel (processor);
        panel.setBounds (bounds.withZeroOrigin());
        ui_test::deliverPostedMessages();
    }
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (1.0f - parameter->getValue());
    ui_test::waitForTimers();
}
} // namespace panel_test
