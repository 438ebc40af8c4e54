// Plays every factory preset through the processor with a phrase suited to its category, measures the result,
// writes a report (and optionally the renders) and a thumbnail sheet, and fails when a preset breaks a rule.
// Usage: OstrelWavePresetAudit --out <folder> [--wav]
#include "AudioMetrics.h"
#include "ThumbnailSheet.h"

#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct NoteEvent
{
    double seconds;
    int note;
    bool on;
};

struct Phrase
{
    std::vector<NoteEvent> events;
    double lengthSeconds;
    std::vector<double> hitTimes; // note-ons whose decay is measured (plucks and stabs)
};

constexpr double decayWindowSeconds = 1.0; // a pluck or stab must fall 30 dB within this long of its note-on

Phrase phraseFor (const juce::String& category)
{
    Phrase p;
    const auto hold = [&p] (std::initializer_list<int> notes, double on, double off)
    {
        for (const auto n : notes)
        {
            p.events.push_back ({ on, n, true });
            p.events.push_back ({ off, n, false });
        }
    };

    if (category == "BASS")
    {
        hold ({ 36 }, 0.0, 1.5);
        p.lengthSeconds = 2.5;
    }
    else if (category == "LEAD")
    {
        const int line[] { 60, 62, 64, 67, 64, 72 };
        for (int i = 0; i < 6; ++i)
            hold ({ line[i] }, 0.3 * i, 0.3 * i + 0.28);
        p.lengthSeconds = 3.0;
    }
    else if (category == "PAD")
    {
        hold ({ 48, 55, 60, 64 }, 0.0, 4.0);
        p.lengthSeconds = 6.0;
    }
    else // PLUCK and STAB: repeated short notes
    {
        for (int i = 0; i < 3; ++i)
        {
            if (category == "STAB")
                hold ({ 60, 63, 67 }, 1.0 * i, 1.0 * i + 0.12);
            else
                hold ({ 60 }, 1.0 * i, 1.0 * i + 0.12);
            p.hitTimes.push_back (1.0 * i);
        }
        p.lengthSeconds = 3.5;
    }
    std::stable_sort (p.events.begin(), p.events.end(), [] (const NoteEvent& a, const NoteEvent& b) { return a.seconds < b.seconds; });
    return p;
}

audit::StereoRender renderPreset (int presetIndex, const Phrase& phrase)
{
    OstrelWaveAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.presetManager.loadPreset (presetIndex);

    audit::StereoRender render;
    render.sampleRate = sampleRate;
    const int total = static_cast<int> (phrase.lengthSeconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    size_t nextEvent = 0;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        midi.clear();
        while (nextEvent < phrase.events.size() && phrase.events[nextEvent].seconds * sampleRate < start + n)
        {
            const auto& e = phrase.events[nextEvent++];
            midi.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.note, static_cast<juce::uint8> (100))
                                : juce::MidiMessage::noteOff (1, e.note),
                           0);
        }
        buffer.setSize (2, n, false, false, true);
        processor.processBlock (buffer, midi);
        render.left.insert (render.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        render.right.insert (render.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }
    return render;
}

struct Result
{
    juce::String name, category, subCategory;
    audit::StereoRender render;
    double peakDb = 0, loudnessDb = 0, centroidHz = 0, lowFraction = 0, width = 0, sustainDb = 0;
    double worstDecayDb = 0; // least fall (dB) reached within the decay window over the hits; plucks and stabs
    bool finite = true;
    juce::StringArray problems;
};

// How far the level falls within the decay window after each hit; returns the smallest fall.
double smallestFallWithinWindow (const audit::StereoRender& render, const std::vector<double>& hits)
{
    constexpr double hop = 0.01;
    const auto env = audit::envelopeDb (render, hop);
    double smallest = 1.0e9;
    for (const auto t0 : hits)
    {
        const auto first = static_cast<size_t> (t0 / hop);
        const auto last = std::min (env.size(), static_cast<size_t> ((t0 + decayWindowSeconds) / hop));
        if (first >= last)
            continue;
        const auto peakIt = std::max_element (env.begin() + static_cast<long> (first), env.begin() + static_cast<long> (std::min (last, first + 15)));
        const double lowest = *std::min_element (peakIt, env.begin() + static_cast<long> (last));
        smallest = std::min (smallest, *peakIt - lowest);
    }
    return smallest;
}

void measure (Result& r, const Phrase& phrase)
{
    const auto& x = r.render;
    r.finite = audit::allFiniteAndNormal (x);
    r.peakDb = audit::truePeakDb (x);
    r.loudnessDb = audit::gatedLoudnessDb (x);
    r.width = audit::stereoWidth (x);
    const double soundEnd = phrase.events.empty() ? x.numSamples() / sampleRate : phrase.events.back().seconds;
    r.centroidHz = audit::spectralCentroidHz (x, 0.0, soundEnd);
    r.lowFraction = audit::energyFractionBelow (x, 300.0, 0.05, soundEnd);
    r.sustainDb = audit::rmsDb (x, 2.0, 2.5);
    if (! phrase.hitTimes.empty())
        r.worstDecayDb = smallestFallWithinWindow (x, phrase.hitTimes);
}

void judge (Result& r, double medianLoudness)
{
    if (! r.finite)
        r.problems.add ("non-finite or subnormal samples");
    if (r.loudnessDb < -60.0)
        r.problems.add ("silent");
    if (r.peakDb > -0.5 || r.peakDb < -12.0)
        r.problems.add ("true peak " + juce::String (r.peakDb, 1) + " dBFS outside -12..-0.5");
    if (std::abs (r.loudnessDb - medianLoudness) > 6.0)
        r.problems.add ("loudness " + juce::String (r.loudnessDb - medianLoudness, 1) + " dB from the bank median");
    if ((r.category == "PLUCK" || r.category == "STAB") && r.worstDecayDb < 30.0)
        r.problems.add ("falls only " + juce::String (r.worstDecayDb, 1) + " dB within " + juce::String (decayWindowSeconds, 1) + " s");
    if (r.category == "PAD" && r.sustainDb < r.loudnessDb - 12.0)
        r.problems.add ("fades out during the hold (" + juce::String (r.sustainDb, 1) + " dB at 2 s)");
    if (r.category == "BASS" && r.lowFraction < 0.5)
        r.problems.add ("only " + juce::String (100.0 * r.lowFraction, 0) + "% of its energy below 300 Hz");
}

bool writeWav (const juce::File& file, const audit::StereoRender& render)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), render.sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    const float* channels[] { render.left.data(), render.right.data() };
    return writer->writeFromFloatArrays (channels, 2, render.numSamples());
}

juce::String reportTable (const std::vector<Result>& results, double median)
{
    juce::String text;
    text << "# Factory bank audit\n\n"
         << "48 kHz, block " << blockSize << ". Bank median loudness " << juce::String (median, 1) << " dB (gated RMS).\n\n"
         << "| preset | category | sub | true peak dBFS | loudness dB | vs median | decay dB/" << juce::String (decayWindowSeconds, 1)
         << " s | centroid Hz | <300 Hz | width | verdict |\n|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const auto& r : results)
        text << "| " << r.name << " | " << r.category << " | " << r.subCategory << " | " << juce::String (r.peakDb, 1)
             << " | " << juce::String (r.loudnessDb, 1) << " | " << juce::String (r.loudnessDb - median, 1) << " | "
             << (r.category == "PLUCK" || r.category == "STAB" ? juce::String (r.worstDecayDb, 1) : juce::String ("-"))
             << " | " << juce::String (static_cast<int> (r.centroidHz)) << " | " << juce::String (100.0 * r.lowFraction, 0)
             << "% | " << juce::String (r.width, 2) << " | "
             << (r.problems.isEmpty() ? juce::String ("ok") : r.problems.joinIntoString ("; ")) << " |\n";
    return text;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto outIndex = args.indexOf ("--out");
    const juce::File outDir = outIndex >= 0 && outIndex + 1 < args.size()
                                  ? juce::File::getCurrentWorkingDirectory().getChildFile (args[outIndex + 1])
                                  : juce::File::getCurrentWorkingDirectory().getChildFile ("audit");
    const bool writeRenders = args.contains ("--wav");
    outDir.createDirectory();

    std::vector<Result> results;
    {
        OstrelWaveAudioProcessor lister;
        for (const auto& entry : lister.presetManager.presets)
            if (entry.isFactory)
                results.push_back ({ entry.name, entry.category, entry.subCategory });
    }

    for (size_t i = 0; i < results.size(); ++i)
    {
        auto& r = results[i];
        const auto phrase = phraseFor (r.category);
        r.render = renderPreset (static_cast<int> (i), phrase);
        measure (r, phrase);
        if (writeRenders)
            writeWav (outDir.getChildFile (r.category + "_" + r.name.replaceCharacter (' ', '_') + ".wav"), r.render);
    }

    std::vector<double> loudness;
    for (const auto& r : results)
        loudness.push_back (r.loudnessDb);
    std::sort (loudness.begin(), loudness.end());
    const double median = loudness.empty() ? 0.0 : loudness[loudness.size() / 2];

    int failures = 0;
    ThumbnailSheet sheet (static_cast<int> (results.size()), 10);
    for (auto& r : results)
    {
        judge (r, median);
        failures += r.problems.isEmpty() ? 0 : 1;
        sheet.addCell (r.name, r.category + " " + r.subCategory + "  " + juce::String (r.loudnessDb, 1) + " dB  "
                                   + juce::String (static_cast<int> (r.centroidHz)) + " Hz",
                       r.render, r.problems.isEmpty());
        for (const auto& problem : r.problems)
            std::cout << "FAIL " << r.category << "/" << r.name << ": " << problem << "\n";
    }

    outDir.getChildFile ("report.md").replaceWithText (reportTable (results, median));
    sheet.writePng (outDir.getChildFile ("sheet.png"));
    std::cout << "report: " << outDir.getChildFile ("report.md").getFullPathName() << "\n";

    const auto passed = static_cast<int> (results.size()) - failures;
    std::cout << passed << " passed, " << failures << " failed\n";
    return results.size() == 109 && failures == 0 ? 0 : 1;
}
