/*
 * Keeps the ranged parameters of the given list in their order and drops every other kind, so a
 * position here can differ from the same parameter's position in the full list.
 */
#include "ParameterIndex.h"

ParameterIndex::ParameterIndex (const juce::Array<juce::AudioProcessorParameter*>& all)
{
    parameters.reserve (static_cast<size_t> (all.size()));
    for (auto* parameter : all)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.push_back (ranged);
}

int ParameterIndex::indexOf (const juce::String& parameterId) const
{
    if (parameterId.isEmpty())
        return -1;

    // A linear scan, so with a repeated ID the first position wins.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]->paramID == parameterId)
            return static_cast<int> (i);
    return -1;
}

juce::String ParameterIndex::idAt (int index) const
{
    const auto* parameter = parameterAt (index);
    return parameter != nullptr ? parameter->paramID : juce::String();
}
