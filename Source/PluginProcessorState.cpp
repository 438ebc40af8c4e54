// The plug-in state the host saves with its project: every parameter and the learned MIDI mappings.
#include "PluginProcessor.h"

#include "Processor/PluginStateFormat.h"

void OstrelWaveAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = apvts.copyState().createXml();
    if (xml == nullptr)
        return;

    plugin_state::putMappings (*xml, [this] (int controller) { return midiMappings.getMapping (controller); });
    copyXmlToBinary (*xml, destData);
}

// All checks come before the first change, so a block that is refused leaves everything as it was.
void OstrelWaveAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = plugin_state::parse (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    const auto mappings = plugin_state::takeMappings (*xml);

    auto restored = juce::ValueTree::fromXml (*xml);
    if (! restored.isValid())
        return;

    plugin_state::replaceNonFiniteValues (restored, [this] (const juce::String& id) -> std::optional<float>
    {
        if (const auto* value = apvts.getRawParameterValue (id))
            return value->load();
        return std::nullopt;
    });

    apvts.replaceState (restored);

    for (int controller = 0; controller < plugin_state::numControllers; ++controller)
        if (const auto& id = mappings[static_cast<size_t> (controller)])
            midiMappings.setMapping (controller, *id);
}
