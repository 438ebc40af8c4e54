// Plays every factory preset through the processor with a phrase suited to its category, measures the result,
// writes a report (and optionally the renders) and a thumbnail sheet, and fails when a preset breaks a rule.
// Usage: OstrelWavePresetAudit [--out <folder>] [--wav] [--jobs <n>]
#include "AudioMetrics.h"
#include "AuditPhrase.h"
#include "ThumbnailSheet.h"

#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <thread>

namespace
{
// Phrase times in seconds become sample positions at this rate: a 4.0 s phrase renders 192000
// samples per channel, in 750 blocks of 256.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// main exits with 1 when the factory list holds any other count, even when every preset passes.
constexpr int expectedPresets = 109;

// One preset's record, filled in three passes: listFactoryPresets sets the names, renderAll the
// render, picture and measurements, and judgeAll the problems. An empty problems list is a pass.
struct Result
{
    juce::String name, category, subCategory;
    audit::StereoRender render;
    juce::Image picture;
    // judge reads sustainDb only for pads, worstDecayDb only for plucks and stabs and lowFraction
    // only for basses; the report still prints the centroid, low share and width for every preset.
    double peakDb = 0, loudnessDb = 0, centroidHz = 0, lowFraction = 0, width = 0, sustainDb = 0;
    double worstDecayDb = 0; // least fall (dB) reached within the decay window over the hits; plucks and stabs
    bool finite = true;
    juce::StringArray problems;

    // These two categories are judged on decay. The report shows a decay figure for them and a
    // dash for every other category.
    bool isShort() const { return category == "PLUCK" || category == "STAB"; }
};

// Every event goes out on MIDI channel 1, and note-ons carry the phrase's fixed velocity.
juce::MidiMessage toMidi (const AuditPhrase::NoteEvent& e)
{
    return e.on ? juce::MidiMessage::noteOn (1, e.note, static_cast<juce::uint8> (AuditPhrase::velocity))
                : juce::MidiMessage::noteOff (1, e.note);
}

// Builds a fresh processor with no inputs and two outputs, prepares it at the audit rate, loads
// the preset at presetIndex, then runs the phrase block by block and appends both output channels
// to the render.
audit::StereoRender renderPreset (int presetIndex, const AuditPhrase& phrase)
{
    OstrelWaveAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.presetManager.loadPreset (presetIndex);

    audit::StereoRender render;
    render.sampleRate = sampleRate;
    // Truncates to whole samples. The loop below covers exactly this many, so the last block can
    // be shorter than blockSize.
    const int total = static_cast<int> (phrase.lengthSeconds * sampleRate);
    render.left.reserve (static_cast<size_t> (total));
    render.right.reserve (static_cast<size_t> (total));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    size_t nextEvent = 0;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        midi.clear();
        // Each event due before the end of this block is sent at offset 0, so it sounds at the
        // block's start, up to 255 samples (about 5.3 ms) early. An event at 0.01 s (sample 480)
        // falls in the block 256..511 and plays from sample 256. Events are in time order, so a
        // single cursor is enough.
        while (nextEvent < phrase.events.size() && phrase.events[nextEvent].seconds * sampleRate < start + n)
            midi.addEvent (toMidi (phrase.events[nextEvent++]), 0);

        // Only n samples are passed on the short last block. avoidReallocating keeps the buffer's
        // storage, and processBlock writes its output into this buffer.
        buffer.setSize (2, n, false, false, true);
        processor.processBlock (buffer, midi);
        // Only the n samples of this block are appended, so both channels end up exactly total
        // samples long.
        render.left.insert (render.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        render.right.insert (render.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }
    return render;
}

// How far the level falls within the decay window after each hit; returns the smallest fall.
double smallestFallWithinWindow (const audit::StereoRender& render, const std::vector<double>& hits)
{
    // The envelope has one value per 10 ms, so a time in seconds divided by hop gives its frame
    // index.
    constexpr double hop = 0.01;
    constexpr size_t attackSearch = 15; // the loudest 10 ms within 150 ms of the note-on is the hit's peak
    const auto env = audit::envelopeDb (render, hop);
    // Starts very high so the first measured hit sets it. When every hit is skipped, this value is
    // returned unchanged.
    double smallest = 1.0e9;
    for (const auto t0 : hits)
    {
        // A hit at 1.5 s with the 1 s window covers frames 150 to 250, clipped to the envelope's
        // length. A hit at or past the end of the envelope gives no frames and is skipped.
        const auto first = static_cast<size_t> (t0 / hop);
        const auto last = std::min (env.size(), static_cast<size_t> ((t0 + AuditPhrase::decayWindowSeconds) / hop));
        if (first >= last)
            continue;
        const auto begin = env.begin() + static_cast<long> (first);
        // The peak is sought only in the first 15 frames, and the lowest point only from that peak
        // onward, so a rising attack does not count as a fall. For example, a peak of -10 dB at
        // frame 153 and a later low of -45 dB give a 35 dB fall.
        const auto peakIt = std::max_element (begin, env.begin() + static_cast<long> (std::min (last, first + attackSearch)));
        const double lowest = *std::min_element (peakIt, env.begin() + static_cast<long> (last));
        smallest = std::min (smallest, *peakIt - lowest);
    }
    return smallest;
}

// Takes every figure from the render. The spectral figures stop at the last note-off, the sustain
// level covers 2.0 to 2.5 s, and decay is measured only when the phrase lists hit times.
void measure (Result& r, const AuditPhrase& phrase)
{
    const auto& x = r.render;
    r.finite = audit::allFiniteAndNormal (x);
    r.peakDb = audit::truePeakDb (x);
    r.loudnessDb = audit::gatedLoudnessDb (x);
    r.width = audit::stereoWidth (x);
    r.centroidHz = audit::spectralCentroidHz (x, 0.0, phrase.soundEndSeconds);
    r.lowFraction = audit::energyFractionBelow (x, 300.0, 0.05, phrase.soundEndSeconds);
    r.sustainDb = audit::rmsDb (x, AuditPhrase::padCheckSeconds, AuditPhrase::padCheckSeconds + 0.5);
    if (! phrase.hitTimes.empty())
        r.worstDecayDb = smallestFallWithinWindow (x, phrase.hitTimes);
}

// Each broken rule adds its own message, so one preset can fail several times over. For example,
// with a median of -20 dB, a loudness of -27.5 dB is 7.5 dB off and fails. A pad at -18 dB whose
// level at 2 s is -31 dB sits below -30 and fails too.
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
    if (r.isShort() && r.worstDecayDb < 30.0)
        r.problems.add ("falls only " + juce::String (r.worstDecayDb, 1) + " dB within "
                        + juce::String (AuditPhrase::decayWindowSeconds, 1) + " s");
    if (r.category == "PAD" && r.sustainDb < r.loudnessDb - 12.0)
        r.problems.add ("fades out during the hold (" + juce::String (r.sustainDb, 1) + " dB at 2 s)");
    if (r.category == "BASS" && r.lowFraction < 0.5)
        r.problems.add ("only " + juce::String (100.0 * r.lowFraction, 1) + "% of its energy below 300 Hz");
}

// Writes 24-bit stereo at the render's rate. The file is deleted first because a FileOutputStream
// opened on an existing file appends to it.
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
    // Once createWriterFor succeeds, the writer owns and deletes the stream, so the unique_ptr
    // gives it up only after that check. On failure the stream is still freed here.
    stream.release();
    const float* channels[] { render.left.data(), render.right.data() };
    return writer->writeFromFloatArrays (channels, 2, render.numSamples());
}

// Passing false turns off scientific notation, so fixed (-3.14159, 1) gives "-3.1".
juce::String fixed (double value, int decimals) { return juce::String (value, decimals, false); }

// A Markdown report with one row per result, in the order of results. The pass count is the result
// count minus the failures.
juce::String reportTable (const std::vector<Result>& results, double median, int failures)
{
    juce::String text;
    text << "# Factory bank audit\n\n"
         << "48 kHz, block " << blockSize << ", velocity " << AuditPhrase::velocity << ". Bank median loudness "
         << fixed (median, 1) << " dB (gated RMS). " << juce::String ((int) results.size() - failures) << " passed, "
         << juce::String (failures) << " failed.\n\n"
         << "Decay: the least fall within " << fixed (AuditPhrase::decayWindowSeconds, 1)
         << " s of a hit (plucks, stabs). Hold: level 2.0-2.5 s into the chord (pads). <300 Hz: share of the power "
            "spectrum (basses).\n\n"
         << "| preset | category | sub | true peak dBFS | loudness dB | vs median | decay dB | hold dB | centroid Hz "
            "| <300 Hz | width | verdict |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const auto& r : results)
        text << "| " << r.name << " | " << r.category << " | " << r.subCategory << " | " << fixed (r.peakDb, 1)
             << " | " << fixed (r.loudnessDb, 1) << " | " << fixed (r.loudnessDb - median, 1) << " | "
             << (r.isShort() ? fixed (r.worstDecayDb, 1) : juce::String ("-")) << " | "
             << (r.category == "PAD" ? fixed (r.sustainDb, 1) : juce::String ("-")) << " | "
             << juce::String (juce::roundToInt (r.centroidHz)) << " | " << fixed (100.0 * r.lowFraction, 1) << "% | "
             << fixed (r.width, 2) << " | " << (r.problems.isEmpty() ? juce::String ("ok") : r.problems.joinIntoString ("; "))
             << " |\n";
    return text;
}

// Returns the word after the first occurrence of the flag, so "--jobs 4" gives "4". An absent
// flag, or one that is the last argument, gives the fallback.
juce::String argumentAfter (const juce::StringArray& args, const juce::String& flag, const juce::String& fallback)
{
    const auto index = args.indexOf (flag);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

// A throwaway processor lists the factory entries only, in the preset manager's order. The
// position of each entry in results is the index renderAll later passes to loadPreset.
std::vector<Result> listFactoryPresets()
{
    std::vector<Result> results;
    OstrelWaveAudioProcessor lister;
    for (const auto& entry : lister.presetManager.presets)
    {
        if (! entry.isFactory)
            continue;
        Result r;
        r.name = entry.name;
        r.category = entry.category;
        r.subCategory = entry.subCategory;
        results.push_back (std::move (r));
    }
    return results;
}

// Each preset gets a processor of its own, so the renders are independent and can run side by side.
void renderAll (std::vector<Result>& results, int jobs, bool keepRenders)
{
    // Every fetch-and-increment hands out a different index, so no two threads claim the same
    // preset. Each thread writes only the Result it claimed.
    std::atomic<size_t> next { 0 };
    const auto work = [&results, &next, keepRenders]
    {
        for (auto i = next++; i < results.size(); i = next++)
        {
            auto& r = results[i];
            const auto phrase = AuditPhrase::forCategory (r.category);
            r.render = renderPreset (static_cast<int> (i), phrase);
            measure (r, phrase);
            // The picture is drawn while the samples are still held. Its labels and frame are
            // added later in writeSheets, once judging has found the problems.
            r.picture = ThumbnailSheet::drawPicture (r.render);
            // Without --wav the samples are dropped once measured, so only the numbers and
            // pictures stay in memory for the whole bank.
            if (! keepRenders)
                r.render = {};
        }
    };

    std::vector<std::thread> workers;
    // jobs - 1 extra threads plus the calling thread; with jobs 1 everything runs on the main
    // thread.
    for (int j = 1; j < jobs; ++j)
        workers.emplace_back (work);
    work();
    for (auto& w : workers)
        w.join();
}

double medianLoudness (const std::vector<Result>& results)
{
    std::vector<double> loudness;
    for (const auto& r : results)
        loudness.push_back (r.loudnessDb);
    std::sort (loudness.begin(), loudness.end());
    // Takes the upper middle value for an even count: with 4 values, index 2 is the third
    // smallest. An empty bank gives 0.
    return loudness.empty() ? 0.0 : loudness[loudness.size() / 2];
}
// Judges every preset against the bank median, prints a line per broken rule and returns how many failed.
int judgeAll (std::vector<Result>& results, double median)
{
    int failures = 0;
    for (auto& r : results)
    {
        judge (r, median);
        failures += r.problems.isEmpty() ? 0 : 1;
        for (const auto& problem : r.problems)
            std::cout << "FAIL " << r.category << "/" << r.name << ": " << problem << "\n";
    }
    return failures;
}

// sheet.png holds the whole bank, sheet-<CATEGORY>.png one category each, at a size that reads on a screen.
void writeSheets (std::vector<Result>& results, double median, const juce::File& outDir)
{
    ThumbnailSheet sheet (static_cast<int> (results.size()), 10);
    std::map<juce::String, std::vector<juce::Image>> cellsByCategory;
    for (auto& r : results)
    {
        // The label is drawn into r.picture itself, so the same labelled image goes on both the
        // bank sheet and its category sheet. A failing preset gets the red frame.
        ThumbnailSheet::label (r.picture, r.name,
                               r.subCategory + "  " + fixed (r.peakDb, 1) + " dBTP  " + fixed (r.loudnessDb - median, 1) + " dB",
                               r.problems.isEmpty());
        sheet.addCell (r.picture);
        cellsByCategory[r.category].push_back (r.picture);
    }
    sheet.writePng (outDir.getChildFile ("sheet.png"));

    for (const auto& [category, cells] : cellsByCategory)
    {
        // Category sheets use 6 columns. The std::map visits the categories in sorted order,
        // writing one file for each.
        ThumbnailSheet categorySheet (static_cast<int> (cells.size()), 6);
        for (const auto& cell : cells)
            categorySheet.addCell (cell);
        categorySheet.writePng (outDir.getChildFile ("sheet-" + category + ".png"));
    }
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto outDir = juce::File::getCurrentWorkingDirectory().getChildFile (argumentAfter (args, "--out", "audit"));
    const bool writeRenders = args.contains ("--wav");
    // hardware_concurrency may report 0. Together with a non-number after --jobs, which reads as
    // 0, it is lifted to 1 by the clamp to 1..64.
    const auto defaultJobs = juce::String (static_cast<int> (std::thread::hardware_concurrency()));
    const int jobs = juce::jlimit (1, 64, argumentAfter (args, "--jobs", defaultJobs).getIntValue());
    outDir.createDirectory();

    const auto started = std::chrono::steady_clock::now();
    auto results = listFactoryPresets();
    renderAll (results, jobs, writeRenders);
    const double median = medianLoudness (results);
    const int failures = judgeAll (results, median);

    outDir.getChildFile ("report.md").replaceWithText (reportTable (results, median, failures));
    // Runs after judgeAll, because the labels and frames show each verdict.
    writeSheets (results, median, outDir);
    if (writeRenders)
        for (const auto& r : results)
            writeWav (outDir.getChildFile (r.category + "_" + r.name.replaceCharacter (' ', '_') + ".wav"), r.render);

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << "report: " << outDir.getChildFile ("report.md").getFullPathName() << "\n"
              << results.size() << " presets in " << fixed (seconds, 1) << " s on " << jobs << " threads\n"
              << static_cast<int> (results.size()) - failures << " passed, " << failures << " failed\n";

    if (results.size() != expectedPresets)
        std::cout << "FAIL the bank holds " << results.size() << " factory presets, not " << expectedPresets << "\n";
    // Exit code 0 only when the bank has the expected size and no preset failed.
    return results.size() == expectedPresets && failures == 0 ? 0 : 1;
}
