// What a player hears: pitch, release, pitch wheel, sustain pedal, mod wheel and how notes end, measured on the
// rendered output.
#include "HostChecks.h"

#include "common/SignalMeasure.h"

#include <limits>

namespace
{
// Every check here renders at 48 kHz in 256-sample blocks, so one second is 48000 samples and
// tailRms (audio, 0.1) averages the last 4800.
constexpr double rate = 48000.0;
constexpr int block = 256;

// Oscillator 1 on the sine table, oscillator 2 silent, every effect dry: the output is the voice itself.
juce::String configurePlainSine (PluginDriver& driver)
{
    // Parameters are set by their text, and the driver returns false for an id it does not have;
    // the first missing id ends the setup with its name.
    const std::pair<const char*, const char*> settings[] {
        { "osc1_table", "0" }, { "osc1_position", "0" }, { "osc2_level", "0" },
        { "fx1_param3", "0" }, { "fx2_param3", "0" }, { "fx3_param3", "0" }, { "fx4_param4", "0" },
    };
    for (const auto& [id, text] : settings)
        if (! driver.setParameterText (id, text))
            return juce::String ("missing parameter ") + id;
    driver.render (block); // the new values reach the plug-in with this block
    return {};
}

// Level of the last `seconds` of a rendering.
double tailRms (const PluginDriver::Audio& audio, double seconds)
{
    // Takes the last seconds * rate samples of the left channel only, capped at the whole
    // rendering: 0.3 s is the last 14400 samples, and a shorter rendering is measured whole.
    const auto n = std::min (audio.left.size(), static_cast<size_t> (seconds * rate));
    return signal_measure::rms (audio.left.data() + audio.left.size() - n, static_cast<int> (n));
}

double measuredFrequency (const PluginDriver::Audio& audio, double skipSeconds)
{
    // The first skipSeconds are left out so the note's onset adds no zero crossings; a 0.6 s
    // rendering with 0.1 s skipped leaves 24000 samples.
    const auto skip = static_cast<size_t> (skipSeconds * rate);
    return signal_measure::frequencyByZeroCrossings (audio.left.data() + skip, static_cast<int> (audio.left.size() - skip), rate);
}

juce::String expectFrequency (double measured, double expected, double tolerance)
{
    if (std::abs (measured - expected) <= tolerance)
        return {};
    return "measured " + juce::String (measured, 2) + " Hz, expected " + juce::String (expected, 2) + " Hz";
}

juce::MidiMessage cc (int controller, int value) { return juce::MidiMessage::controllerEvent (1, controller, value); }
juce::MidiMessage noteOn (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage noteOff (int note) { return juce::MidiMessage::noteOff (1, note); }
} // namespace

std::unique_ptr<PluginDriver> HostChecks::createPlainSineDriver (juce::String& problem)
{
    // Both failures come back as a null driver with problem set: no instance, which gets the
    // prefix, or a missing parameter, in which case the instance that was made is dropped.
    auto driver = createDriver (rate, block, problem);
    if (driver == nullptr)
        problem = "could not instantiate: " + problem;
    else if (problem = configurePlainSine (*driver); problem.isNotEmpty())
        driver.reset();
    return driver;
}

juce::String HostChecks::checkPitch()
{
    juce::String problem;
    auto driver = createPlainSineDriver (problem);
    if (driver == nullptr)
        return problem;

    // A rendering whose last 0.3 s stays under RMS 0.01 counts as silent before any frequency is
    // measured.
    const auto audio = driver->renderSeconds (0.6, midiOf ({ noteOn (69) }));
    if (tailRms (audio, 0.3) < 0.01)
        return "note 69 is silent";
    // The slow pitch drift of a voice stays within 1.5 cents (0.4 Hz).
    return expectFrequency (measuredFrequency (audio, 0.1), 440.0, 1.0);
}

juce::String HostChecks::checkNoteOffReleases()
{
    juce::String problem;
    auto driver = createPlainSineDriver (problem);
    if (driver == nullptr)
        return problem;

    // Both renderings run on one driver, so the second continues the held note; its last 0.1 s
    // must be at most 1% of the held level, 40 dB down.
    const double held = tailRms (driver->renderSeconds (0.5, midiOf ({ noteOn (60) })), 0.1);
    const double released = tailRms (driver->renderSeconds (1.5, midiOf ({ noteOff (60) })), 0.1);
    if (held < 0.01)
        return "the held note is silent";
    if (released > held * 0.01)
        return "still at " + juce::String (signal_measure::toDb (released / held), 1) + " dB 1.5 s after note off";
    return {};
}

juce::String HostChecks::checkPitchWheel()
{
    juce::String problem;
    auto driver = createPlainSineDriver (problem);
    if (driver == nullptr)
        return problem;

    // Wheel fully up, then a new note: the default range is 2 semitones, the top value 8191/8192 of it.
    driver->render (block, midiOf ({ juce::MidiMessage::pitchWheel (1, 16383) }));
    const auto audio = driver->renderSeconds (0.6, midiOf ({ noteOn (69) }));
    // 8191/8192 of two semitones: 440 * 2^(0.16665) is about 493.88 Hz, under 0.01 Hz below a full
    // whole tone.
    const double expected = 440.0 * std::pow (2.0, 2.0 * 8191.0 / 8192.0 / 12.0);
    return expectFrequency (measuredFrequency (audio, 0.1), expected, 1.2);
}

juce::String HostChecks::checkSustainPedal()
{
    juce::String problem;
    auto driver = createPlainSineDriver (problem);
    if (driver == nullptr)
        return problem;

    const double held = tailRms (driver->renderSeconds (0.5, midiOf ({ noteOn (60) })), 0.1);
    // The pedal goes down in a block of its own before the note-off arrives; the note must then
    // keep at least 80% of its held level, about -1.9 dB.
    driver->render (block, midiOf ({ cc (64, 127) }));
    const double sustained = tailRms (driver->renderSeconds (1.0, midiOf ({ noteOff (60) })), 0.1);
    // Pedal up, then 1.5 s with no MIDI: the note kept only by the pedal must fall to 1% of the
    // held level.
    driver->render (block, midiOf ({ cc (64, 0) }));
    const double released = tailRms (driver->renderSeconds (1.5), 0.1);

    if (held < 0.01)
        return "the held note is silent";
    if (sustained < held * 0.8)
        return "with the pedal down the note fell to " + juce::String (signal_measure::toDb (sustained / held), 1) + " dB";
    if (released > held * 0.01)
        return "pedal up did not release the note";
    return {};
}

juce::String HostChecks::checkModWheel()
{
    juce::String problem;
    auto driver = createPlainSineDriver (problem);
    if (driver == nullptr)
        return problem;

    // Slot 1: mod wheel (source 8) to the voice gain (destination 18) at depth -1: the wheel fades the voice out.
    for (const auto& [id, text] : { std::pair { "mod1_source", "8" }, { "mod1_dest", "18" }, { "mod1_depth", "-1" },
                                    { "mod1_enabled", "1" } })
        if (! driver->setParameterText (id, text))
            return juce::String ("missing parameter ") + id;

    // The wheel is set to 0 in the same MIDI as the note-on, so the note starts with the wheel
    // down; each later rendering moves only the wheel.
    const double wheelDown = tailRms (driver->renderSeconds (0.5, midiOf ({ cc (1, 0), noteOn (60) })), 0.1);
    const double wheelHalf = tailRms (driver->renderSeconds (0.3, midiOf ({ cc (1, 64) })), 0.1);
    const double wheelUp = tailRms (driver->renderSeconds (0.3, midiOf ({ cc (1, 127) })), 0.1);

    if (wheelDown < 0.01)
        return "the note is silent with the wheel down";
    const double halfRatio = wheelHalf / wheelDown;
    // With depth -1 on the gain, the window 0.35 to 0.65 accepts a level within 0.15 of half the
    // wheel-down level.
    if (halfRatio < 0.35 || halfRatio > 0.65)
        return "wheel at 64 gives " + juce::String (halfRatio, 3) + " of the level, expected about 0.5";
    if (wheelUp > wheelDown * 0.01)
        return "wheel fully up leaves " + juce::String (signal_measure::toDb (wheelUp / wheelDown), 1) + " dB";
    return {};
}

juce::String HostChecks::checkLoopingNoteEnds()
{
    juce::String problem;
    auto driver = createPlainSineDriver (problem);
    if (driver == nullptr)
        return problem;
    // env2_loop is set through its normalised value, 1.0 being the top of its range; the release
    // is set by text.
    if (! driver->setParameterNormalised ("env2_loop", 1.0f) || ! driver->setParameterText ("env2_release", "0.2"))
        return "missing envelope parameters";

    const double held = tailRms (driver->renderSeconds (0.5, midiOf ({ noteOn (60) })), 0.1);
    // Measured 1.5 s after the note-off, far past the 0.2 s release: a looping envelope must still
    // hold 30% of the held level there.
    const double looping = tailRms (driver->renderSeconds (1.5, midiOf ({ noteOff (60) })), 0.1);
    // An envelope that can loop forever must show the host an infinite tail.
    const double tail = driver->getInstance().getTailLengthSeconds();
    // CC 123 is all notes off; the last 0.1 s of the following second must be exactly zero, not
    // merely quiet.
    const double ended = tailRms (driver->renderSeconds (1.0, midiOf ({ cc (123, 0) })), 0.1);

    if (held < 0.01)
        return "the held note is silent";
    if (looping < held * 0.3)
        return "the released note did not loop";
    if (tail != std::numeric_limits<double>::infinity())
        return "the tail of a looping envelope is " + juce::String (tail) + " s";
    if (ended > 0.0)
        return "still at " + juce::String (signal_measure::toDb (ended / held), 1) + " dB 1 s after all notes off";
    return {};
}

juce::String HostChecks::checkSoundOffAndReset()
{
    juce::String problem;
    auto driver = createPlainSineDriver (problem);
    if (driver == nullptr)
        return problem;
    // A 5 s release keeps both notes sounding past the measured second unless they are cut;
    // fx3_param3 moves off the 0 that configurePlainSine gave it.
    for (const auto& [id, text] : { std::pair { "env2_release", "5" }, { "fx3_param2", "0.8" }, { "fx3_param3", "0.5" } })
        if (! driver->setParameterText (id, text))
            return juce::String ("missing parameter ") + id;

    const double held = tailRms (driver->renderSeconds (0.5, midiOf ({ noteOn (60), noteOn (67) })), 0.1);
    const auto afterSoundOff = driver->renderSeconds (1.0, midiOf ({ cc (120, 0) }));
    // All sound off may fade over its first 10 ms, 480 samples at 48 kHz; after that the peak must
    // be exactly zero.
    const auto fade = static_cast<size_t> (0.01 * rate);
    const double leftOver = signal_measure::peak (afterSoundOff.left.data() + fade, static_cast<int> (afterSoundOff.left.size() - fade));

    // The notes are played again and the instance reset between blocks; the following second must
    // be silent from its first sample.
    driver->renderSeconds (0.5, midiOf ({ noteOn (60), noteOn (67) }));
    driver->getInstance().reset();
    const double afterReset = signal_measure::peak (driver->renderSeconds (1.0).left);

    if (held < 0.01)
        return "the held notes are silent";
    if (leftOver > 0.0)
        return "all sound off leaves a peak of " + juce::String (signal_measure::toDb (leftOver), 1) + " dBFS after 10 ms";
    if (afterReset > 0.0)
        return "a reset leaves a peak of " + juce::String (signal_measure::toDb (afterReset), 1) + " dBFS";
    return {};
}
