/*
 * Records, for each parameter a preset load reached, the value read and the value the parameter
 * then held; untouched later returns the read values of those whose held value has not changed
 * since.
 */
#include "LoadedValues.h"

#include <algorithm>

void LoadedValues::remember (const juce::AudioProcessorValueTreeState& apvts, const PresetFile::Values& applied)
{
    loaded.clear();

    for (const auto& [id, value] : applied)
    {
        const auto* parameter = apvts.getParameter (id);

        if (parameter == nullptr)
            continue;

        const auto same = std::find_if (loaded.begin(), loaded.end(),
                                        [parameter] (const Loaded& earlier) { return earlier.parameter == parameter; });

        if (same != loaded.end())
            same->read = value;
        else
            loaded.push_back ({ parameter, value, 0.0f });
    }

    // held is taken from the parameter itself, after every entry exists, so untouched compares
    // against what the load actually left.
    for (auto& value : loaded)
        value.held = PresetFile::heldValue (*value.parameter);
}

PresetFile::Values LoadedValues::untouched() const
{
    PresetFile::Values values;

    for (const auto& value : loaded)
        if (PresetFile::heldValue (*value.parameter) == value.held)
            values.emplace_back (value.parameter->getParameterID(), value.read);

    return values;
}
