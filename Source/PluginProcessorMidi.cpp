// The block's MIDI: notes, pitch wheel, pressure, controllers, MIDI learn and learned mappings. Audio thread,
// except setMidiLearnActive.
#include "PluginProcessor.h"

namespace
{
constexpr int modWheelController = 1;
constexpr int breathController = 2;
constexpr int expressionController = 11;
constexpr int sustainController = 64;
constexpr int allSoundOffController = 120;
constexpr int allNotesOffController = 123;
constexpr int largestShortMessage = 3; // anything longer (SysEx) is ignored without being copied

// A channel message as the MIDI standard has it: as many bytes as its status byte promises (fewer would be read
// past their end), and data bytes below 128.
bool isWellFormedShortMessage (const juce::uint8* data, int numBytes)
{
    if (numBytes < 1 || numBytes > largestShortMessage
        || numBytes < juce::MidiMessage::getMessageLengthFromFirstByte (data[0]))
        return false;
    for (int i = 1; i < numBytes; ++i)
        if (data[i] >= 0x80)
            return false;
    return true;
}
} // namespace

void OstrelWaveAudioProcessor::handleMidi (const juce::MidiBuffer& midi)
{
    for (const auto event : midi)
    {
        if (! isWellFormedShortMessage (event.data, event.numBytes))
            continue;
        handleMidiMessage (juce::MidiMessage (event.data, event.numBytes, event.samplePosition));
    }
}

void OstrelWaveAudioProcessor::handleMidiMessage (const juce::MidiMessage& message)
{
    if (message.isNoteOn())
        voiceManager.noteOn (message.getNoteNumber(), message.getFloatVelocity());
    else if (message.isNoteOff()) // a note on with velocity 0 included
        voiceManager.noteOff (message.getNoteNumber());
    else if (message.isPitchWheel())
        voiceManager.setPitchBend (static_cast<float> (message.getPitchWheelValue() - 8192) * (1.0f / 8192.0f) * pitchBendRange);
    else if (message.isAllSoundOff())
        allSoundOff();
    else if (message.isAllNotesOff())
        voiceManager.allNotesOff();
    else if (message.isChannelPressure())
        aftertouch.store (static_cast<float> (message.getChannelPressureValue()) / 127.0f, std::memory_order_relaxed);
    else if (message.isController())
        handleController (message.getControllerNumber(), message.getControllerValue());
}

void OstrelWaveAudioProcessor::handleController (int controller, int value)
{
    if (controller < 0 || controller > 127 || controller == allSoundOffController || controller == allNotesOffController)
        return;

    const float normalised = static_cast<float> (value) / 127.0f;
    if (controller == sustainController)
        voiceManager.setSustain (normalised > 0.5f);
    else if (controller == modWheelController)
        modWheel.store (normalised, std::memory_order_relaxed);
    else if (controller == breathController)
        breath.store (normalised, std::memory_order_relaxed);
    else if (controller == expressionController)
        expression.store (normalised, std::memory_order_relaxed);

    learnController (controller);
    applyMidiCC (controller, normalised);
}

void OstrelWaveAudioProcessor::learnController (int controller)
{
    if (! midiLearnActive.load())
        return;

    const int target = midiLearnTarget.take();
    if (target < 0)
        return;

    // An open editor sees the table's change count move and repaints; nothing is posted from here.
    midiMappings.assign (controller, target);
}

void OstrelWaveAudioProcessor::applyMidiCC (int controller, float normalisedValue)
{
    if (auto* parameter = parameterIndex.parameterAt (midiMappings.getParameterIndex (controller)))
        parameter->setValueNotifyingHost (normalisedValue);
}

void OstrelWaveAudioProcessor::setMidiLearnActive (bool shouldBeActive)
{
    midiLearnActive.store (shouldBeActive);
    if (! shouldBeActive)
        midiLearnTarget.clear();
}
