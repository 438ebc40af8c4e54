// The processor's life cycle and block road. MIDI handling is in PluginProcessorMidi.cpp, the saved state in
// PluginProcessorState.cpp, the parameter tree in PluginProcessorParameters.cpp.
#include "PluginProcessor.h"
#include "PluginEditor.h"

#include <cmath>
#include <limits>

namespace
{
int truncated (const std::atomic<float>* value) { return static_cast<int> (value->load()); }
bool isOn (const std::atomic<float>* value) { return value->load() > 0.5f; }

// The pattern auto-play repeats, one note per step.
constexpr std::array<int, 16> autoPlaySequence { 48, 51, 53, 55, 58, 60, 63, 65, 67, 70, 72, 67, 63, 60, 58, 55 };
constexpr double autoPlayStepSeconds = 0.35;
constexpr double autoPlayGate = 0.78;
constexpr float autoPlayVelocity = 0.75f;

// Tempos a host may report; anything else is a damaged play head and keeps the last good value. The upper
// bound keeps tempo-synced LFO increments far from the point where their phase stops wrapping.
constexpr double maxHostBpm = 1000.0;

// A sound that rings for longer than this is reported to the host as one that never ends.
constexpr double longestFiniteTailSeconds = 60.0;
} // namespace

OstrelWaveAudioProcessor::OstrelWaveAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", createParameterLayout()),
      presetManager (apvts),
      parameterIndex (getParameters())
{
    cacheParamPointers();
    wavetableBank.loadBuiltInTables();
    voiceManager.setModMatrix (&modMatrix);
    voiceManager.bank = &wavetableBank;
}

OstrelWaveAudioProcessor::~OstrelWaveAudioProcessor() = default;

const juce::String OstrelWaveAudioProcessor::getName() const { return "Ostrel Wave"; }

void OstrelWaveAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    preparedSampleRate = sampleRate;
    preparedBlockSize = juce::jmax (1, maximumBlockSize);

    voiceManager.prepare (sampleRate, preparedBlockSize);
    distortion.prepare (sampleRate, preparedBlockSize);
    chorus.prepare (sampleRate, preparedBlockSize);
    delay.prepare (sampleRate, preparedBlockSize);
    reverb.prepare (sampleRate, preparedBlockSize);
    soundOffFade.prepare (sampleRate);

    applyVoiceSettings();
    releaseAutoPlayNote();
}

void OstrelWaveAudioProcessor::releaseResources() {}

void OstrelWaveAudioProcessor::reset() { resetRequested.store (true); }

void OstrelWaveAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    if (resetRequested.exchange (false))
    {
        voiceManager.reset();
        clearEffects();
        soundOffFade.reset();
    }

    updateHostTempo();
    applyVoiceSettings();

    if (allNotesOffRequested.exchange (false))
        voiceManager.allNotesOff();
    handleMidi (midi);
    tickAutoPlay (buffer.getNumSamples());

    updateMatrixSlots();
    voiceManager.updateFromParams (buildSnapshot());
    updateFXFromParams();

    // Events above still count in a block we cannot render (never prepared, fewer than two channels), so no
    // note is left hanging; the block itself stays silent.
    if (preparedBlockSize > 0 && buffer.getNumChannels() >= 2)
        render (buffer);
}

// Engine and effects in slices of at most the prepared size: their buffers are sized by it, and a host may
// still hand over a longer block.
void OstrelWaveAudioProcessor::render (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    for (int start = 0; start < numSamples;)
    {
        int length = juce::jmin (preparedBlockSize, numSamples - start);
        // A sound-off fade ends its slice where it reaches silence: the effects are cleared right there.
        if (const int toSilence = soundOffFade.samplesToSilence(); toSilence > 0)
            length = juce::jmin (length, toSilence);
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), 2, start, length);
        renderSlice (slice);
        start += length;
    }

    buffer.applyGain (masterVolume->load());
}

void OstrelWaveAudioProcessor::renderSlice (juce::AudioBuffer<float>& slice)
{
    voiceManager.process (slice);
    distortion.process (slice);
    chorus.process (slice);
    delay.process (slice);
    reverb.process (slice);

    if (soundOffFade.process (slice))
        clearEffects();
}

// Every voice fades out at once, and so does the whole output, so that what the effects hold can be cleared.
void OstrelWaveAudioProcessor::allSoundOff()
{
    voiceManager.allSoundOff();
    soundOffFade.start();
}

void OstrelWaveAudioProcessor::clearEffects()
{
    distortion.reset();
    chorus.reset();
    delay.reset();
    reverb.reset();
}

void OstrelWaveAudioProcessor::updateHostTempo()
{
    auto* head = getPlayHead();
    if (head == nullptr)
        return;

    if (const auto position = head->getPosition())
        if (const auto bpm = position->getBpm())
            if (std::isfinite (*bpm) && *bpm > 0.0 && *bpm <= maxHostBpm)
                hostBpm = *bpm;
}

void OstrelWaveAudioProcessor::applyVoiceSettings()
{
    pitchBendRange = static_cast<float> (truncated (voicePitchBend));
    voiceManager.setMaxVoices (truncated (voicePoly));
    voiceManager.setGlideTime (voiceGlide->load());
    voiceManager.setGlideMode (isOn (voiceGlideMode) ? GlideMode::Legato : GlideMode::Always);
}

void OstrelWaveAudioProcessor::tickAutoPlay (int numSamples)
{
    if (! autoPlayEnabled.load())
    {
        releaseAutoPlayNote();
        return;
    }

    autoPlaySampleCounter += numSamples;
    const auto stepLength = static_cast<int> (preparedSampleRate * autoPlayStepSeconds);
    const auto gateLength = static_cast<int> (stepLength * autoPlayGate);

    if (const int held = autoPlayNote.load(); held >= 0 && autoPlaySampleCounter >= gateLength)
    {
        voiceManager.noteOff (held);
        autoPlayNote.store (-1);
    }

    if (autoPlaySampleCounter >= stepLength)
    {
        autoPlaySampleCounter = 0;
        const int note = autoPlaySequence[static_cast<size_t> (autoPlayStep)];
        autoPlayNote.store (note);
        autoPlayStep = (autoPlayStep + 1) % static_cast<int> (autoPlaySequence.size());
        voiceManager.noteOn (note, autoPlayVelocity);
    }
}

// Ends the held auto-play note and returns the pattern to its start.
void OstrelWaveAudioProcessor::releaseAutoPlayNote()
{
    if (const int held = autoPlayNote.load(); held >= 0)
        voiceManager.noteOff (held);
    autoPlayNote.store (-1);
    autoPlaySampleCounter = 0;
    autoPlayStep = 0;
}

void OstrelWaveAudioProcessor::updateMatrixSlots()
{
    for (size_t i = 0; i < modSourceParams.size(); ++i)
        modMatrix.setSlot (static_cast<int> (i),
                           static_cast<ModSource> (truncated (modSourceParams[i])),
                           static_cast<ModDest> (truncated (modDestParams[i])),
                           modDepthParams[i]->load(),
                           isOn (modEnabledParams[i]));
}

void OstrelWaveAudioProcessor::updateFXFromParams()
{
    distortion.setType (static_cast<DistType> (truncated (fx1Type)));
    distortion.setDrive (fx1Param1->load());
    distortion.setTone (fx1Param2->load());
    distortion.setMix (fx1Param3->load());

    const float modDepth = fx2Param2->load();
    chorus.setType (static_cast<ModFXType> (truncated (fx2Type)));
    chorus.setRate (fx2Param1->load());
    chorus.setDepth (modDepth);
    chorus.setFeedback (modDepth * 0.85f);
    chorus.setMix (fx2Param3->load());

    delay.setType (static_cast<DelayType> (truncated (fx3Type)));
    if (isOn (fx3Sync))
        delay.setTempoSync (true, hostBpm, fx3Param1->load());
    else
        delay.setTimeMs (fx3Param1->load());
    delay.setFeedback (fx3Param2->load());
    delay.setMix (fx3Param3->load());

    reverb.setSize (fx4Param1->load());
    reverb.setDamping (fx4Param2->load());
    reverb.setPredelay (fx4Param3->load());
    reverb.setMix (reverbMix());
}

// The third macro pushes the reverb towards fully wet.
float OstrelWaveAudioProcessor::reverbMix() const
{
    const float mix = fx4Param4->load();
    const float macro = macroParams[2]->load();
    return std::min (1.0f, mix + (1.0f - mix) * macro);
}

// The longest release and the effects' decay, from the raw values, so any thread may ask. A looping amplitude
// envelope sounds until its key or all-notes-off ends it: no tail a host could wait out.
double OstrelWaveAudioProcessor::getTailLengthSeconds() const
{
    constexpr double never = std::numeric_limits<double>::infinity();
    if (isOn (env2Params.loop))
        return never;
    const double seconds = std::max (0.0f, env2Params.release->load()) + effectsTailSeconds();
    return seconds <= longestFiniteTailSeconds ? seconds : never;
}

// The effects are in series, so their tails add; one whose mix is 0 adds nothing of its own.
double OstrelWaveAudioProcessor::effectsTailSeconds() const
{
    const double rate = preparedSampleRate;
    double seconds = 0.0;
    if (fx1Param3->load() > 0.0f)
        seconds += Distortion::tailSeconds (fx1Param2->load());

    const float modDepth = fx2Param2->load();
    if (fx2Param3->load() > 0.0f)
        seconds += Chorus::tailSeconds (static_cast<ModFXType> (truncated (fx2Type)), modDepth, modDepth * 0.85f, rate);

    if (fx3Param3->load() > 0.0f)
    {
        const float time = fx3Param1->load();
        const double delaySeconds = isOn (fx3Sync) ? Delay::syncedSeconds (hostBpm, time) : time * 0.001;
        seconds += Delay::tailSeconds (delaySeconds, fx3Param2->load(), rate);
    }

    if (reverbMix() >= RQReverb::silentMix)
        seconds += RQReverb::tailSeconds (fx4Param1->load(), fx4Param3->load(), rate);
    return seconds;
}
bool OstrelWaveAudioProcessor::acceptsMidi() const { return true; }
bool OstrelWaveAudioProcessor::producesMidi() const { return false; }
bool OstrelWaveAudioProcessor::isMidiEffect() const { return false; }

// The generic editor stands in until the plug-in's own editor exists.
juce::AudioProcessorEditor* OstrelWaveAudioProcessor::createEditor()
{
    return new OstrelWaveAudioProcessorEditor (*this);
}

bool OstrelWaveAudioProcessor::hasEditor() const { return true; }

int OstrelWaveAudioProcessor::getNumPrograms() { return 1; }
int OstrelWaveAudioProcessor::getCurrentProgram() { return 0; }
void OstrelWaveAudioProcessor::setCurrentProgram (int) {}

// VST3 hosts list the single program by name, and an unnamed program fails host validation.
const juce::String OstrelWaveAudioProcessor::getProgramName (int) { return "Default"; }
void OstrelWaveAudioProcessor::changeProgramName (int, const juce::String&) {}

bool OstrelWaveAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.outputBuses.size() > 0 && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OstrelWaveAudioProcessor();
}
