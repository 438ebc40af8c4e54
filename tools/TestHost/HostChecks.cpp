/*
 * Runs a series of host-side checks against a VST3 bundle through JUCE's plug-in hosting. runAll
 * starts with a bundle scan that fills `description`, and runs the remaining checks only if that
 * scan passed. Each check is a lambda that returns an empty string on success or the problem text,
 * and check sorts the result into `passed` or `failed`. Most checks make their own fresh instance
 * from `description` through the shared format manager, so one check's state does not carry into
 * the next. report prints every result and turns the outcome into an exit code.
 */
#include "HostChecks.h"

#include <cmath>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
// The display name and normalised default that a host should see for one parameter's string ID.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float defaultNormalised; // negative: not checked
};

// A sample across the layout: first, last, a few of each group, and the skewed defaults a host sees.
constexpr ExpectedParameter expectedParameters[] {
    { "osc1_table", "OSC 1 Table", 0.0f },
    { "osc2_wt_mode", "OSC 2 WT Mode", 0.0f },
    { "filter_cutoff", "Filter Cutoff", 0.7066f },
    { "env1_depth", "ENV 1 Depth", 0.75f },
    { "env1_attack", "ENV 1 Attack", 0.1220f },
    { "lfo1_rate", "LFO 1 Rate", 0.3006f },
    { "lfo2_fade", "LFO 2 Fade In", 0.0f },
    { "mod10_dest", "Mod 10 Dest", 0.0f },
    { "mod12_enabled", "Mod 12 Enabled", 0.0f },
    { "voice_poly", "Polyphony", 7.0f / 15.0f },
    { "master_volume", "Master Volume", 0.8f },
    { "fx1_param2", "FX1 Tone", 0.7950f },
    { "fx3_param1", "FX3 Time", 0.6048f },
    { "fx4_param4", "FX4 Mix", 0.3f },
};

// The program list as a VST3 host reads it, through the component's IUnitInfo.
juce::StringArray readProgramNames (juce::AudioPluginInstance& instance)
{
    // getExtensions calls visitVST3Client only when the instance is VST3; for any other format the
    // visitor is never called and `names` stays empty.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            Steinberg::Vst::IUnitInfo* units = nullptr;
            auto* component = client.getIComponentPtr();
            if (component == nullptr
                || component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)) != Steinberg::kResultOk
                || units == nullptr)
                return;

            for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
            {
                Steinberg::Vst::ProgramListInfo info {};
                // A program list whose info cannot be read is skipped rather than ending the scan.
                if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
                    continue;
                for (Steinberg::int32 program = 0; program < info.programCount; ++program)
                {
                    // The name starts zeroed, and getProgramName's result is ignored, so a name
                    // the plug-in does not fill in reads as an empty string.
                    Steinberg::Vst::String128 name {};
                    units->getProgramName (info.id, program, name);
                    // String128 is an array of UTF-16 code units, so it is read through JUCE's
                    // UTF-16 pointer type.
                    names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
                }
            }
            units->release();
        }

        juce::StringArray names;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.names;
}

// Returns an empty string on a match, following the check convention, so callers can collect
// results and drop the empty ones.
juce::String expectEqual (const juce::String& what, const juce::String& actual, const juce::String& expected)
{
    return actual == expected ? juce::String() : what + " is \"" + actual + "\", expected \"" + expected + "\"";
}
} // namespace

HostChecks::HostChecks (juce::File bundleToLoad, juce::File factoryPresetFolder)
    : bundle (std::move (bundleToLoad)), factoryFolder (std::move (factoryPresetFolder))
{
    // The format manager takes ownership of the VST3 format, which every createInstance call then
    // uses.
    formats.addFormat (new juce::VST3PluginFormat());
}

void HostChecks::runAll()
{
    // This check is the only place that sets `description`; every later check instantiates the
    // plug-in from it.
    check ("bundle scan", [this]
    {
        juce::OwnedArray<juce::PluginDescription> found;
        juce::VST3PluginFormat format;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        if (found.isEmpty())
            return juce::String ("no plug-in found in " + bundle.getFullPathName());
        description = *found.getFirst();
        return juce::String();
    });

    // At this point `failed` can only hold the scan's failure, so an empty list means a plug-in
    // was found.
    if (failed.isEmpty())
    {
        check ("description", [this] { return checkDescription(); });
        check ("buses and properties", [this] { return checkBusesAndProperties(); });
        check ("parameters", [this] { return checkParameters(); });
        check ("render", [this] { return checkRender(); });
        check ("note 69 sounds at 440 Hz", [this] { return checkPitch(); });
        check ("note off releases", [this] { return checkNoteOffReleases(); });
        check ("pitch wheel bends new notes", [this] { return checkPitchWheel(); });
        check ("sustain pedal holds and releases", [this] { return checkSustainPedal(); });
        check ("mod wheel drives the matrix", [this] { return checkModWheel(); });
        check ("a looping note ends with all notes off, and its tail has no end", [this] { return checkLoopingNoteEnds(); });
        check ("all sound off and a host's reset silence voices and echoes", [this] { return checkSoundOffAndReset(); });
        check ("learned mapping restored from state", [this] { return checkLearnedMappingFromState(); });
        check ("state round trip", [this] { return checkStateRoundTrip(); });
        check ("a state's damaged tails are ignored, the wrapper's own is taken", [this] { return checkStateTails(); });
        check ("a state handed over in pieces restores as in one read", [this] { return checkStateInPieces(); });
        check ("a preset loaded under the host's lock returns, and the host learns of the values after it",
               [this] { return checkPresetLoadUnderHostLock(); });
        check ("choices are lists with their names, whole numbers have their steps", [this] { return checkParameterInfo(); });
        check ("rates x block sizes", [this] { return checkRatesAndBlockSizes(); });
        check ("parameters set while processing", [this] { return checkParametersWhileProcessing(); });
        check ("a fresh instance and Init are heard", [this] { return checkFreshAndInitAreHeard(); });
        // A default-constructed File means no factory folder was given, and the preset-by-preset
        // check is skipped.
        if (factoryFolder != juce::File())
            check ("every factory preset outside PAD reaches -12 dBFS on one note", [this] { return checkFactorySingleNotes(); });
    }
}

int HostChecks::report (std::ostream& out) const
{
    for (const auto& name : passed)
        out << "PASS " << name << "\n";
    for (const auto& line : failed)
        out << "FAIL " << line << "\n";
    for (const auto& line : notes)
        out << "NOTE " << line << "\n";
    out << passed.size() << " passed, " << failed.size() << " failed\n";
    // A single failed check makes the exit code 1; the notes do not affect it.
    return failed.isEmpty() ? 0 : 1;
}

HostChecks::Instance HostChecks::createInstance (double sampleRate, int blockSize, juce::String& error)
{
    // Relies on `description` having been filled by the bundle scan.
    return formats.createPluginInstance (description, sampleRate, blockSize, error);
}

std::unique_ptr<PluginDriver> HostChecks::createDriver (double sampleRate, int blockSize, juce::String& error)
{
    auto instance = createInstance (sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;
    return std::make_unique<PluginDriver> (std::move (instance), sampleRate, blockSize);
}

void HostChecks::check (const juce::String& name, const std::function<juce::String()>& body)
{
    const auto problem = body();
    if (problem.isEmpty())
        passed.add (name);
    else
        failed.add (name + ": " + problem);
}

// removeEmptyStrings drops the fields that matched, so the joined result is empty only when every
// field agrees.
juce::String HostChecks::checkDescription()
{
    juce::StringArray problems;
    problems.add (expectEqual ("name", description.name, "Ostrel Wave"));
    problems.add (expectEqual ("vendor", description.manufacturerName, "Ostrel Audio"));
    problems.add (expectEqual ("version", description.version, "1.0.0"));
    problems.add (expectEqual ("category", description.category, "Instrument|Synth"));
    if (! description.isInstrument)
        problems.add ("not reported as an instrument");
    problems.removeEmptyStrings();
    return problems.joinIntoString ("; ");
}

juce::String HostChecks::checkBusesAndProperties()
{
    juce::String error;
    auto instance = createInstance (48000.0, 512, error);
    if (instance == nullptr)
        return "could not instantiate: " + error;

    juce::StringArray problems;
    // An instrument is expected to have no input bus and exactly one output bus, and that bus must
    // be stereo.
    if (instance->getBusCount (true) != 0)
        problems.add ("has " + juce::String (instance->getBusCount (true)) + " input buses");
    if (instance->getBusCount (false) != 1)
        problems.add ("has " + juce::String (instance->getBusCount (false)) + " output buses");
    else if (instance->getBus (false, 0)->getCurrentLayout() != juce::AudioChannelSet::stereo())
        problems.add ("output bus is not stereo");
    // The default patch's release, echoes and reverb: several seconds, and an end.
    if (const double tail = instance->getTailLengthSeconds(); ! (tail > 2.0 && std::isfinite (tail)))
        problems.add ("tail is " + juce::String (tail));
    if (! instance->acceptsMidi() || instance->producesMidi())
        problems.add ("MIDI flags wrong");

    const auto programs = readProgramNames (*instance);
    // The list must hold exactly one entry, and that entry must have a name.
    if (programs.size() != 1 || programs[0].isEmpty())
        problems.add ("program list is [" + programs.joinIntoString (", ") + "], expected one named program");
    return problems.joinIntoString ("; ");
}

juce::String HostChecks::checkParameters()
{
    juce::String error;
    auto instance = createInstance (48000.0, 512, error);
    if (instance == nullptr)
        return "could not instantiate: " + error;

    // Keyed by the host-side parameter ID, which the loop below looks up by hash.
    juce::HashMap<juce::String, juce::HostedAudioProcessorParameter*> byId;
    int ownParameters = 0;
    for (auto* parameter : instance->getParameters())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        // Skips parameters that are not hosted, those that cannot be automated, and one named
        // "Bypass", so the count holds only the plug-in's own parameters.
        if (hosted == nullptr || ! parameter->isAutomatable() || hosted->getName (64) == "Bypass")
            continue;
        byId.set (hosted->getParameterID(), hosted);
        ++ownParameters;
    }

    juce::StringArray problems;
    if (ownParameters != 156)
        problems.add ("host sees " + juce::String (ownParameters) + " automatable parameters, expected 156");

    for (const auto& expected : expectedParameters)
    {
        // The wrapper names each parameter by the 31-bit hash of its string ID.
        const auto hostId = juce::String (juce::String (expected.id).hashCode() & 0x7fffffff);
        // HashMap's operator[] returns a null pointer for an ID it does not hold, which is
        // reported as missing.
        auto* parameter = byId[hostId];
        if (parameter == nullptr)
        {
            problems.add (juce::String ("missing ") + expected.id);
            continue;
        }
        if (parameter->getName (64) != expected.name)
            problems.add (juce::String (expected.id) + " named \"" + parameter->getName (64) + "\"");
        // A tolerance of 2e-4 accepts the table's four-decimal values, such as 0.7066.
        if (std::abs (parameter->getDefaultValue() - expected.defaultNormalised) > 2.0e-4f)
            problems.add (juce::String (expected.id) + " default " + juce::String (parameter->getDefaultValue(), 4));
    }
    return problems.joinIntoString ("; ");
}

juce::String HostChecks::checkRender()
{
    juce::String error;
    auto instance = createInstance (48000.0, 512, error);
    if (instance == nullptr)
        return "could not instantiate: " + error;

    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The note-on goes only into the first block, and the MIDI buffer is cleared after each block,
    // so note 69 keeps sounding with no note-off. The 20 blocks make 10240 samples, about 0.21 s
    // at 48 kHz.
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);

    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        instance->processBlock (buffer, midi);
        midi.clear();
        // Stops at the first non-finite sample and names its block; on that path releaseResources
        // is skipped, and the unique_ptr destroys the instance.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return "non-finite sample in block " + juce::String (block);
    }
    instance->releaseResources();
    return {};
}
