/*
 * Wraps one hosted plug-in instance for the checks. The constructor enables its buses, gives it no
 * inputs and two outputs, and prepares it; the destructor releases it, so every call in between
 * runs on a prepared instance. Parameters are found by matching each hosted parameter's ID against
 * the 31-bit hash of a string ID. State travels inside the host's XML wrapping, whose base64
 * "IComponent" child holds the component block; state_tails cuts that block down to the plug-in's
 * own. Free helpers put MIDI at the first sample and turn a preset file's attributes into PARAM
 * state.
 */
#include "PluginDriver.h"

#include "BlockStream.h"
#include "common/StateTails.h"

#include <pluginterfaces/vst/ivstcomponent.h>

namespace
{
// The wrapper names each parameter by the 31-bit hash of its string ID.
juce::String hostIdOf (const juce::String& id) { return juce::String (id.hashCode() & 0x7fffffff); }

// A parameter that is not a HostedAudioProcessorParameter gives an empty string. The hash text is
// never empty, so such a parameter never matches in findParameter.
juce::String hostIdOf (const juce::AudioProcessorParameter& parameter)
{
    auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    return hosted != nullptr ? hosted->getParameterID() : juce::String();
}

// Name of the child element in the host's state XML whose text is the component block in base64.
// Reading and writing both use it, so the two stay in step.
const char* const componentStateTag = "IComponent";
} // namespace

PluginDriver::PluginDriver (std::unique_ptr<juce::AudioPluginInstance> instance, double rate, int size)
    : plugin (std::move (instance)), sampleRate (rate), blockSize (size)
{
    plugin->enableAllBuses();
    // The layout is set before prepareToPlay so that the plug-in is prepared for no inputs and a
    // stereo output.
    plugin->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
}

PluginDriver::~PluginDriver()
{
    plugin->releaseResources();
}

juce::AudioProcessorParameter* PluginDriver::findParameter (const juce::String& id) const
{
    const auto wanted = hostIdOf (id);
    // A linear scan on each call; the first parameter whose ID matches is returned.
    for (auto* parameter : plugin->getParameters())
        if (hostIdOf (*parameter) == wanted)
            return parameter;
    return nullptr;
}

std::vector<juce::AudioProcessorParameter*> PluginDriver::getOwnParameters() const
{
    std::vector<juce::AudioProcessorParameter*> own;
    for (auto* parameter : plugin->getParameters())
        if (parameter->isAutomatable() && parameter->getName (64) != "Bypass")
            own.push_back (parameter);
    return own;
}

bool PluginDriver::setParameterText (const juce::String& id, const juce::String& text)
{
    auto* parameter = findParameter (id);
    if (parameter == nullptr)
        return false;
    // The text goes through the parameter's own parser. Unknown text is set to whatever value that
    // parser returns, and the call still returns true.
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    return true;
}

bool PluginDriver::setParameterNormalised (const juce::String& id, float value)
{
    auto* parameter = findParameter (id);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost (value);
    return true;
}

void PluginDriver::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    plugin->processBlock (buffer, midi);
}

PluginDriver::Audio PluginDriver::render (int numSamples, const juce::MidiBuffer& midi)
{
    Audio audio;
    audio.left.reserve (static_cast<size_t> (numSamples));
    audio.right.reserve (static_cast<size_t> (numSamples));

    // Allocated for a whole block. setSize with avoidReallocating keeps the memory when the last,
    // shorter block shrinks it.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer events (midi);
    // For example, 1000 samples in blocks of 256 run as blocks of 256, 256, 256 and 232.
    for (int done = 0; done < numSamples; done += blockSize)
    {
        const int length = juce::jmin (blockSize, numSamples - done);
        buffer.setSize (2, length, false, false, true);
        // The buffer is cleared before each block because the plug-in has no input to fill it.
        buffer.clear();
        plugin->processBlock (buffer, events);
        // Events reach the first block only. Events timed past its end are not carried into later
        // blocks.
        events.clear();
        audio.left.insert (audio.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
        audio.right.insert (audio.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + length);
    }
    return audio;
}

PluginDriver::Audio PluginDriver::renderSeconds (double seconds, const juce::MidiBuffer& midi)
{
    // Truncates: 0.5 s at 44100 Hz gives 22050 samples.
    return render (static_cast<int> (seconds * sampleRate), midi);
}

juce::MemoryBlock PluginDriver::getComponentState()
{
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);

    const auto wrapping = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    const auto* component = wrapping != nullptr ? wrapping->getChildByName (componentStateTag) : nullptr;
    // A state that does not parse, or has no IComponent child, gives an empty block.
    if (component == nullptr)
        return {};

    juce::MemoryBlock state;
    state.fromBase64Encoding (component->getAllSubText());
    return state;
}

juce::MemoryBlock PluginDriver::getProcessorState()
{
    return state_tails::processorStateIn (getComponentState());
}

std::unique_ptr<juce::XmlElement> PluginDriver::getProcessorStateXml()
{
    const auto state = getProcessorState();
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
}

void PluginDriver::setProcessorState (const juce::MemoryBlock& state)
{
    // This builds the same wrapping that getComponentState takes apart, so a block set here reads
    // back through it.
    juce::XmlElement wrapping ("VST3PluginState");
    wrapping.createNewChildElement (componentStateTag)->addTextElement (state.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (wrapping, hostState);
    plugin->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
}

bool PluginDriver::setComponentStateInPieces (const juce::MemoryBlock& state, size_t pieceSize)
{
    // Only a VST3 client sets the pointer. Any other format leaves it null, and the call then
    // returns false.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    plugin->getExtensions (visitor);
    if (visitor.component == nullptr)
        return false;
    BlockStream stream (state.getData(), state.getSize(), true, pieceSize);
    // Only kResultTrue counts as accepted; kResultOk or any other result returns false.
    return visitor.component->setState (&stream) == Steinberg::kResultTrue;
}

void PluginDriver::setProcessorStateXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    setProcessorState (state);
}

juce::StringPairArray PluginDriver::getStateValues()
{
    juce::StringPairArray values;
    // A missing or unparsable state gives an empty set of values.
    if (const auto xml = getProcessorStateXml())
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values.set (param->getStringAttribute ("id"), param->getStringAttribute ("value"));
    return values;
}

juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    // Every message is stamped at sample 0, so render delivers all of them in its first block.
    for (const auto& message : messages)
        midi.addEvent (message, 0);
    return midi;
}

// Preset attributes are the parameter IDs with their real values; the ones starting with "_" name the preset.
std::unique_ptr<juce::XmlElement> presetAsState (const juce::File& preset, juce::String& error)
{
    // Files over 1 MiB are refused by size before anything is read.
    if (! preset.existsAsFile() || preset.getSize() > 1024 * 1024)
    {
        error = "no preset file (of at most 1 MiB) at " + preset.getFullPathName();
        return nullptr;
    }
    const auto document = juce::parseXML (preset.loadFileAsString());
    if (document == nullptr || ! document->hasTagName ("Parameters"))
    {
        error = "not a preset: " + preset.getFullPathName();
        return nullptr;
    }

    auto state = std::make_unique<juce::XmlElement> ("Parameters");
    for (int i = 0; i < document->getNumAttributes(); ++i)
    {
        const auto name = document->getAttributeName (i);
        // Attributes that start with "_" name the preset and are not parameters, so they get no
        // PARAM.
        if (name.startsWith ("_"))
            continue;
        auto* param = state->createNewChildElement ("PARAM");
        param->setAttribute ("id", name);
        param->setAttribute ("value", document->getAttributeValue (i));
    }
    // An empty MidiMappings child follows the PARAMs, matching the form of the plug-in's saved
    // state.
    state->createNewChildElement ("MidiMappings");
    return state;
}
