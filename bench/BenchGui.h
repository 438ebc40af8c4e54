#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's GUI side for benchmarks that build editors: made on first use and never shut down. A
// file-level one would be built before the framework's own statics (which then reset it) and shut down after
// they are gone.
inline void startGuiForBenchmarks()
{
    static const auto* const gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (gui);
}
