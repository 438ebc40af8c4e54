#include "PluginProcessor.h"

OstrelWaveAudioProcessor::OstrelWaveAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", createParameterLayout())
{
    cacheParamPointers();
}

OstrelWaveAudioProcessor::~OstrelWaveAudioProcessor() = default;

const juce::String OstrelWaveAudioProcessor::getName() const { return "Ostrel Wave"; }

void OstrelWaveAudioProcessor::prepareToPlay (double, int) {}

void OstrelWaveAudioProcessor::releaseResources() {}

void OstrelWaveAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

double OstrelWaveAudioProcessor::getTailLengthSeconds() const { return 2.0; }
bool OstrelWaveAudioProcessor::acceptsMidi() const { return true; }
bool OstrelWaveAudioProcessor::producesMidi() const { return false; }
bool OstrelWaveAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* OstrelWaveAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool OstrelWaveAudioProcessor::hasEditor() const { return true; }

int OstrelWaveAudioProcessor::getNumPrograms() { return 1; }
int OstrelWaveAudioProcessor::getCurrentProgram() { return 0; }
void OstrelWaveAudioProcessor::setCurrentProgram (int) {}

// VST3 hosts list the single program by name, and an unnamed program fails host validation.
const juce::String OstrelWaveAudioProcessor::getProgramName (int) { return "Default"; }
void OstrelWaveAudioProcessor::changeProgramName (int, const juce::String&) {}

void OstrelWaveAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void OstrelWaveAudioProcessor::setStateInformation (const void*, int) {}

bool OstrelWaveAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.outputBuses.size() > 0 && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OstrelWaveAudioProcessor();
}
