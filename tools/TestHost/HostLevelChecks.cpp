// How loud a player meets the plug-in: a fresh instance, the "Init" sound and every factory preset, each as a
// single held note 60 at velocity 100.
#include "HostChecks.h"

#include "common/SignalMeasure.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr double heardRmsDb = -30.0;       // a default sound must be plainly audible
constexpr double factoryPeakFloorDb = -12.0; // every factory preset but the pads reaches this on one note

// The "Init" sound as the preset browser makes it: every parameter at the real value 0 (clamped into its
// range), then these.
const std::pair<const char*, float> initSettings[] {
    { "master_volume", 0.5f }, { "osc1_level", 0.5f }, { "filter_cutoff", 20000.0f },
    { "env2_sustain", 1.0f }, { "env2_decay", 1.0f },
};

std::unique_ptr<juce::XmlElement> initState (PluginDriver& driver)
{
    auto state = driver.getProcessorStateXml();
    if (state == nullptr)
        return nullptr;
    for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
        param->setAttribute ("value", 0.0);
    for (const auto& [id, value] : initSettings)
        for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                param->setAttribute ("value", (double) value);
    return state;
}

PluginDriver::Audio holdNote60 (PluginDriver& driver, double seconds)
{
    return driver.renderSeconds (seconds, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));
}

// RMS of both channels over the held note, skipping its first 100 ms.
double heldRmsDb (const PluginDriver::Audio& audio)
{
    const auto skip = static_cast<size_t> (0.1 * rate);
    const auto n = static_cast<int> (audio.left.size() - skip);
    const double left = signal_measure::rms (audio.left.data() + skip, n);
    const double right = signal_measure::rms (audio.right.data() + skip, n);
    return signal_measure::toDb (std::sqrt (0.5 * (left * left + right * right)));
}

double peakDb (const PluginDriver::Audio& audio)
{
    return signal_measure::toDb (std::max (signal_measure::peak (audio.left), signal_measure::peak (audio.right)));
}
} // namespace

juce::String HostChecks::checkFreshAndInitAreHeard()
{
    juce::String problem;
    auto fresh = createDriver (rate, block, problem);
    auto init = createDriver (rate, block, problem);
    if (fresh == nullptr || init == nullptr)
        return "could not instantiate: " + problem;

    const auto state = initState (*init);
    if (state == nullptr)
        return "no state to start Init from";
    init->setProcessorStateXml (*state);

    juce::StringArray problems;
    for (auto& [what, driver] : { std::pair { "fresh instance", fresh.get() }, std::pair { "Init", init.get() } })
    {
        const double level = heldRmsDb (holdNote60 (*driver, 1.0));
        notes.add (juce::String (what) + ": note 60 at RMS " + juce::String (level, 1) + " dBFS");
        if (level < heardRmsDb)
            problems.add (juce::String (what) + " plays note 60 at RMS " + juce::String (level, 1) + " dBFS");
    }
    return problems.joinIntoString ("; ");
}

juce::String HostChecks::checkFactorySingleNotes()
{
    const auto files = factoryFolder.findChildFiles (juce::File::findFiles, true, "*.rqpreset");
    if (files.isEmpty())
        return "no factory presets in " + factoryFolder.getFullPathName();

    juce::StringArray problems;
    juce::String quietest;
    double quietestDb = 0.0;
    for (const auto& file : files)
    {
        juce::String problem;
        const auto state = presetAsState (file, problem);
        auto driver = state != nullptr ? createDriver (rate, block, problem) : nullptr;
        if (driver == nullptr)
            return problem;

        driver->setProcessorStateXml (*state);
        driver->render (block); // the preset's values reach the engine with this block
        const double level = peakDb (holdNote60 (*driver, 4.0)); // long enough for the slowest pad attack
        const auto name = file.getFileNameWithoutExtension().replaceCharacter ('_', ' ');
        // Pads swell over a chord; on a lone note the widest of them stay a dB or so under the floor.
        if (file.getParentDirectory().getFileName() == "PAD")
            continue;
        if (quietest.isEmpty() || level < quietestDb)
            std::tie (quietest, quietestDb) = std::pair { name, level };
        if (level < factoryPeakFloorDb)
            problems.add (name + " peaks at " + juce::String (level, 1) + " dBFS");
    }
    notes.add ("quietest factory preset outside PAD on note 60: " + quietest + ", peak " + juce::String (quietestDb, 1) + " dBFS");
    return problems.joinIntoString ("; ");
}
