/*
 * Renders a short demo of one preset. The preset file is turned into plug-in state, the bundle's
 * first VST3 type is loaded through JUCE, and the state is applied through a PluginDriver.
 * playPhrase then feeds the driver blocks of 256 samples, with the MIDI for each block worked out
 * from the phrase table, and gathers the output into one stereo buffer. That buffer is written as
 * a 24-bit WAV, and its length, peak and RMS are printed.
 */
#include "DemoRender.h"

#include "PluginDriver.h"
#include "common/SignalMeasure.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
// At 112 beats per minute one beat lasts 60 / 112 = 0.5357 s.
constexpr double beat = 60.0 / 112.0; // seconds
constexpr double tailSeconds = 2.5;

struct PhraseNote
{
    double startBeat, lengthBeats;
    int note;
};

// A two-bar line and a held note; legato steps suit mono presets and chords-by-overlap suit poly ones.
constexpr PhraseNote phrase[] {
    { 0.0, 0.5, 48 }, { 0.5, 0.5, 55 }, { 1.0, 0.5, 60 }, { 1.5, 0.5, 63 }, { 2.0, 0.75, 62 }, { 2.75, 0.25, 60 },
    { 3.0, 1.0, 55 }, { 4.0, 0.5, 44 }, { 4.5, 0.5, 51 }, { 5.0, 0.5, 56 }, { 5.5, 0.5, 60 }, { 6.0, 0.5, 58 },
    { 6.5, 0.5, 56 }, { 7.0, 1.0, 55 }, { 8.0, 3.0, 48 }, { 8.0, 3.0, 60 }, { 8.0, 3.0, 67 },
};

juce::AudioBuffer<float> playPhrase (PluginDriver& driver)
{
    // Beat 11 is where the final held chord ends: it starts at beat 8 and lasts 3 beats.
    const double lastBeat = 11.0;
    // (11 × 0.5357 + 2.5) × 48000 = 402857 samples, which is 1573 full blocks and a last block of
    // 169 samples.
    const int total = static_cast<int> ((lastBeat * beat + tailSeconds) * rate);
    juce::AudioBuffer<float> result (2, total);
    juce::AudioBuffer<float> buffer (2, block);

    for (int start = 0; start < total; start += block)
    {
        const int length = juce::jmin (block, total - start);
        juce::MidiBuffer midi;
        // Converts a beat to a sample index and tests it against the block's half-open range;
        // because blocks tile the timeline, each event falls into exactly one block.
        const auto inThisBlock = [&] (double beats)
        {
            const auto sample = static_cast<int> (beats * beat * rate);
            return sample >= start && sample < start + length;
        };
        // Every event is placed at offset 0 of its block, so timing is rounded to the 256-sample
        // grid (about 5.3 ms). Note-offs are added before note-ons, and MidiBuffer keeps insertion
        // order at equal positions, so a note ending in the same block as another starts is
        // released first.
        for (const auto& n : phrase)
        {
            if (inThisBlock (n.startBeat + n.lengthBeats))
                midi.addEvent (juce::MidiMessage::noteOff (1, n.note), 0);
        }
        for (const auto& n : phrase)
            if (inThisBlock (n.startBeat))
                midi.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) 100), 0);

        // avoidReallocating reuses the existing memory when the last, shorter block shrinks the
        // buffer. The clear gives the instrument silent input.
        buffer.setSize (2, length, false, false, true);
        buffer.clear();
        driver.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            result.copyFrom (ch, start, buffer, ch, 0, length);
    }
    return result;
}

bool writeWav (const juce::File& output, const juce::AudioBuffer<float>& audio)
{
    // The old file is deleted because JUCE's file output stream appends to an existing file
    // instead of truncating it.
    output.getParentDirectory().createDirectory();
    output.deleteFile();
    auto stream = output.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    // Stereo, 24-bit, 48 kHz, with no metadata.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    // The stream is released only once the writer exists; if createWriterFor fails, the unique_ptr
    // still deletes the stream.
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace

int renderDemo (const juce::File& bundle, const juce::File& preset, const juce::File& output, std::ostream& out)
{
    juce::String error;
    const auto state = presetAsState (preset, error);
    if (state == nullptr)
    {
        out << "demo: " << error << "\n";
        return 1;
    }

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, bundle.getFullPathName());
    // Only the first plug-in type found in the bundle is loaded.
    auto instance = found.isEmpty() ? nullptr : formats.createPluginInstance (*found.getFirst(), rate, block, error);
    if (instance == nullptr)
    {
        out << "demo: could not load " << bundle.getFullPathName() << " " << error << "\n";
        return 1;
    }

    PluginDriver driver (std::move (instance), rate, block);
    // The preset's state is applied before any audio is rendered, so the whole phrase plays with
    // the preset.
    driver.setProcessorStateXml (*state);
    const auto audio = playPhrase (driver);

    if (! writeWav (output, audio))
    {
        out << "demo: could not write " << output.getFullPathName() << "\n";
        return 1;
    }

    const int n = audio.getNumSamples();
    // The peak is the louder channel's peak. The RMS combines both channels' power: channels at
    // 0.5 and 0 give sqrt(0.5 × 0.25) = 0.354.
    const double peak = std::max (signal_measure::peak (audio.getReadPointer (0), n), signal_measure::peak (audio.getReadPointer (1), n));
    const double rms = std::sqrt (0.5 * (std::pow (signal_measure::rms (audio.getReadPointer (0), n), 2.0)
                                         + std::pow (signal_measure::rms (audio.getReadPointer (1), n), 2.0)));
    out << "demo: " << output.getFullPathName() << " (" << preset.getFileNameWithoutExtension().replace ("_", " ")
        << "): " << juce::String (n / rate, 2) << " s, peak " << juce::String (signal_measure::toDb (peak), 1)
        << " dBFS, RMS " << juce::String (signal_measure::toDb (rms), 1) << " dBFS\n";
    // A silent render fails with exit code 1 even though the WAV has already been written.
    return peak > 0.0 ? 0 : 1;
}
