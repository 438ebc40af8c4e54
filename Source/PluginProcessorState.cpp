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
    plugin_state::keepParameterEntries (*xml, [this] (const juce::String& id)
                                        { return apvts.getParameter (id) != nullptr; });

    auto restored = juce::ValueTree::fromXml (*xml);
    if (! restored.isValid())
        return;

    plugin_state::replaceNonFiniteValues (restored, [this] (const juce::String& id) -> std::optional<float>
    {
        if (const auto* value = apvts.getRawParameterValue (id))
            return value->load();
        return std::nullopt;
    });

    const auto saved = savedValuesIn (restored);
    apvts.replaceState (restored);
    settleRestoredValues (saved);
    writeValuesIntoTree();

    for (int controller = 0; controller < plugin_state::numControllers; ++controller)
        if (const auto& id = mappings[static_cast<size_t> (controller)])
            midiMappings.setMapping (controller, *id);
}

// The saved real value of each parameter the state names, read before the framework rewrites the tree.
OstrelWaveAudioProcessor::SavedValues OstrelWaveAudioProcessor::savedValuesIn (const juce::ValueTree& state) const
{
    static const juce::Identifier idProperty { "id" }, valueProperty { "value" };

    SavedValues saved;
    for (const auto& child : state)
        if (auto* parameter = apvts.getParameter (child[idProperty].toString()); parameter != nullptr && child.hasProperty (valueProperty))
            saved.emplace_back (parameter, static_cast<float> (child[valueProperty]));
    return saved;
}

// The framework's restore can land a float step away from a saved value (see exactNormalisedValue); this puts
// every parameter exactly on it, so that a restored instance saves what it was given.
void OstrelWaveAudioProcessor::settleRestoredValues (const SavedValues& saved)
{
    for (const auto& [parameter, value] : saved)
        if (apvts.getRawParameterValue (parameter->paramID)->load() != value)
            if (const auto normalised = plugin_state::exactNormalisedValue (*parameter, value))
                parameter->setValueNotifyingHost (*normalised);
}

// The tree keeps the restored text until a parameter moves, and that text need not be what the parameter took
// (clamped, not a number, a repeated attribute or entry). Writing the values held makes the next save say what
// the plug-in really has.
void OstrelWaveAudioProcessor::writeValuesIntoTree()
{
    static const juce::Identifier idProperty { "id" }, valueProperty { "value" };

    for (auto child : apvts.state)
        if (const auto* value = apvts.getRawParameterValue (child[idProperty].toString()))
            child.setProperty (valueProperty, value->load(), nullptr);
}
