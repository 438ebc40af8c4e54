/*
 * Stores a known ID's parameter position as the target; unknown IDs are refused.
 */
#include "MidiLearnTarget.h"

bool MidiLearnTarget::set (const juce::String& parameterId)
{
    const int index = parameters.indexOf (parameterId);
    if (index < 0)
        return false;

    waiting.store (index);
    return true;
}
