/*
 * Tests for the wavetable bank: its thirteen named slots, the generated frames checked against
 * their formulas evaluated here sample by sample, and the import of a user audio file into one of
 * four user slots. Read-only tests share the built-in bank, while each import test gets a freshly
 * loaded bank of its own and a temporary folder for the files it writes. Import slot s lands in
 * table 9 + s. A refused import must leave that table's samples and name exactly as they were. The
 * helpers build reference frames and write valid or deliberately damaged WAV, RF64 and AIFF files.
 */
#include "Engine/WavetableBank.h"

#include "Engine/SafeAudioFileReader.h"

#include "Engine/UnisonVoice.h"

#include "common/BuiltInTables.h"
#include "common/SignalMeasure.h"
#include "common/TempDir.h"
#include "common/WavChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace
{
// A frame holds one cycle of 2048 samples; the formulas and the resampling rule below divide by
// that count directly.
constexpr int frameSize = WavetableBank::frameSize;
// One table's storage, all its frames end to end; slotIsSilent scans exactly this many samples.
constexpr int tableSize = WavetableBank::tableSize;

// The shared bank with the built-in tables already loaded; tests that only read use it instead of
// loading their own.
const WavetableBank& loadedBank() { return built_in_tables::bank(); }

// Frame f starts f * frameSize samples into its table, so the table must be loaded, since
// getTableData gives nullptr otherwise.
std::vector<float> frameOf (const WavetableBank& bank, int table, int frame)
{
    const float* data = bank.getTableData (table) + frame * frameSize;
    return { data, data + frameSize };
}

// ---- the formulas, evaluated directly, one sample at a time ----------------------------------------------------
float angle (int i) { return static_cast<float> (i) * 6.2831855f / 2048.0f; }

// Frame f maps to a morph position t in 0..1, and the switch gives the table's unnormalised value
// at sample i, computed in float as the bank is expected to.
float directSample (int table, int f, int i)
{
    // For example frame 0 gives t = 0, frame 128 gives about 0.502 and frame 255 gives exactly 1.
    const float t = static_cast<float> (f) / 255.0f;
    const float x = angle (i);
    float v = 0.0f;
    switch (table)
    {
        // Harmonics 2 to 32 at t / h are added to the sine, so frame 0 is a pure sine.
        case 0:
            v = std::sin (x);
            for (int h = 2; h <= 32; ++h)
                v += std::sin (static_cast<float> (h) * x) * t / static_cast<float> (h);
            return v;
        // Odd harmonics keep 1 / h while even ones fade by 1 - t, so at frame 255 only the odd
        // ones remain.
        case 1:
            for (int h = 1; h <= 48; ++h)
                v += std::sin (static_cast<float> (h) * x) * (h % 2 == 1 ? 1.0f : 1.0f - t) / static_cast<float> (h);
            return v;
        case 2:
            // The high part covers the first (0.5 - 0.45 t) * 2048 samples: 1024 at frame 0 and
            // 102.4, truncated to 102, at frame 255, the counts checked further down.
            return i < static_cast<int> ((0.5f - 0.45f * t) * 2048.0f) ? 1.0f : -1.0f;
        case 3:
            for (int h = 1; h <= 64; ++h)
            {
                // A Gaussian bump moves from harmonic 1 at frame 0 to harmonic 31 at frame 255,
                // over a floor of 0.25 / h on every harmonic.
                const float d = static_cast<float> (h) - (1.0f + 30.0f * t);
                v += std::sin (static_cast<float> (h) * x) * (0.25f / static_cast<float> (h) + std::exp (-0.06f * (d * d)));
            }
            return v;
        case 4:
        case 5:
        {
            // Harmonic h stands at 100 h, so each peak is a Gaussian of width 200 or 300 around f1
            // or f2; table 4 moves f1 from 700 to 270 and f2 from 1100 to 2300, table 5 moves f1
            // from 530 to 570 and f2 from 1840 to 840.
            const float f1 = table == 4 ? 700.0f - 430.0f * t : 530.0f + 40.0f * t;
            const float f2 = table == 4 ? 1100.0f + 1200.0f * t : 1840.0f - 1000.0f * t;
            for (int h = 1; h <= 48; ++h)
            {
                const float a = (100.0f * static_cast<float> (h) - f1) / 200.0f;
                const float b = (100.0f * static_cast<float> (h) - f2) / 300.0f;
                v += std::sin (static_cast<float> (h) * x) * (std::exp (-(a * a)) + 0.6f * std::exp (-(b * b)));
            }
            return v;
        }
        case 6:
            // Every extra term is scaled by t, so frame 0 is sin (x) alone and must equal the Sine
            // table's frame 0.
            return std::sin (x) + 0.7f * t * std::sin (0.5f * x) + 0.4f * t * std::sin (2.0f * x)
                   + 0.2f * t * std::sin (3.0f * x) + 0.12f * t * std::sin (4.0f * x);
        case 7:
            // The 1.5 times partial fades out as t rises while harmonics 2 to 32 fade in, damped
            // further by exp (-0.06 h).
            v = std::sin (x) * (1.0f - 0.2f * t) + std::sin (1.5f * x) * (1.0f - t);
            for (int h = 2; h <= 32; ++h)
                v += std::sin (static_cast<float> (h) * x) * (t / static_cast<float> (h)) * std::exp (-0.06f * static_cast<float> (h));
            return v;
        case 8:
        {
            // Seeded from the frame alone, so a frame's random phases are the same on every call
            // and in every bank.
            juce::Random random (static_cast<juce::int64> (f) * 1234567 + 987654);
            for (int h = 1; h <= 48; ++h)
            {
                const float p = random.nextFloat() * 6.2831855f;
                // Amplitude h^(t - 1.5) gives a slope of h^-1.5 at frame 0 and h^-0.5 at frame
                // 255.
                v += std::pow (static_cast<float> (h), t - 1.5f) * std::sin (static_cast<float> (h) * x + p);
            }
            return v;
        }
        // Tables past the generated ones have no formula and read as zero.
        default: return 0.0f;
    }
}

// Normalises a directly computed frame to a peak of 1, skipping frames whose peak is 0.001 or
// less, the same threshold expectedCycle uses.
std::vector<float> directFrame (int table, int f)
{
    std::vector<float> frame (frameSize);
    float peak = 0.0f;
    for (int i = 0; i < frameSize; ++i)
    {
        frame[static_cast<size_t> (i)] = directSample (table, f, i);
        peak = std::max (peak, std::abs (frame[static_cast<size_t> (i)]));
    }
    if (peak > 0.001f)
        for (auto& v : frame)
            v /= peak;
    return frame;
}

// ---- audio file fixtures ---------------------------------------------------------------------------------------
// Writes channels[c][i] with JUCE's own writer; the extension picks WAV or AIFF (which stores at most 24 bits).
juce::File writeAudio (const juce::File& file, double sampleRate, const std::vector<std::vector<float>>& channels,
                       int bits = 24)
{
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("wav"))
    {
        format = std::make_unique<juce::WavAudioFormat>();
    }
    else
    {
        // AIFF is the fallback for any extension other than wav, and its bit depth is capped at
        // 24.
        format = std::make_unique<juce::AiffAudioFormat>();
        bits = std::min (bits, 24);
    }

    // A FileOutputStream on an existing file writes after its old contents, so the old file goes
    // first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // On success the writer takes the raw stream; on failure the unique_ptr still owns it and
    // frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (channels.size()), bits, {}, 0));
    EXPECT_NE (writer, nullptr);
    // The failure is already recorded by the EXPECT; the file is returned unwritten so the
    // caller's import is what fails.
    if (writer == nullptr)
        return file;
    stream.release(); // the writer owns it now

    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    // Every channel is written with the first channel's length, so all of them must be at least
    // that long.
    writer->writeFromFloatArrays (pointers.data(), static_cast<int> (channels.size()), static_cast<int> (channels[0].size()));
    return file;
}

// A 16-bit mono WAV whose header states any rate, with `frames` samples of value `sample`.
juce::File writeRawWav (const juce::File& file, juce::uint32 rate, int frames, juce::int16 sample = 1000)
{
    juce::MemoryOutputStream out;
    // Two bytes per frame for 16-bit mono, so 64 frames make 128 data bytes.
    const auto dataBytes = static_cast<juce::uint32> (frames * 2);
    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (36 + dataBytes));
    out.write ("WAVE", 4);
    // The rate goes into the header as given, unchecked, which lets tests state 0, 4 or four
    // billion.
    out << wav_chunks::fmt (1, 16, rate);
    out.write ("data", 4);
    out.writeInt (static_cast<int> (dataBytes));
    for (int i = 0; i < frames; ++i)
        out.writeShort (sample);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

// A short 16-bit mono WAV of a constant with more chunks after its data.
juce::File writeWavWithChunks (const juce::File& file, const juce::MemoryBlock& after)
{
    // The base is 64 frames of the constant 1000 at 44100 Hz, so an import must give a flat cycle
    // normalised to 1.
    writeRawWav (file, 44100, 64);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // The stream appends to the loaded bytes, putting the extra chunks after the data chunk.
    juce::MemoryOutputStream out (bytes, true);
    out << after;
    out.flush();
    // The RIFF size is patched to the new total minus its 8-byte header, so the appended chunks
    // lie inside the RIFF.
    const auto riffSize = static_cast<juce::uint32> (bytes.getSize() - 8);
    std::memcpy (static_cast<char*> (bytes.getData()) + 4, &riffSize, 4);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// An AIFF of the given header, its sound data filled with a pattern up to the file size given.
juce::File writeRawAiff (const juce::File& file, juce::uint16 channels, juce::uint16 bits, int fileBytes)
{
    juce::MemoryOutputStream out;
    // 54 header bytes precede the pattern: 12 for FORM and AIFF, 26 for COMM, 16 for the SSND
    // header with its offset and block size; a file of 1254 bytes holds 1200 pattern bytes.
    const int dataBytes = fileBytes - 54;
    out.write ("FORM", 4);
    out.writeIntBigEndian (fileBytes - 8);
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian (static_cast<short> (channels));
    // The frame count is fixed whatever the channels, bits or data actually present.
    out.writeIntBigEndian (100000);
    out.writeShortBigEndian (static_cast<short> (bits));
    const unsigned char rate44100[] { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    out.write (rate44100, sizeof (rate44100));
    out.write ("SSND", 4);
    // The SSND size counts the offset and block-size fields as well as the pattern.
    out.writeIntBigEndian (dataBytes + 8);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    // The pattern is i * 7 truncated to a byte, so the data are not all one value.
    for (int i = 0; i < dataBytes; ++i)
        out.writeByte (static_cast<char> (i * 7));
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

// Evenly spaced values from `from` to `to` inclusive; n must be at least 2, since the step divides
// by n - 1.
std::vector<float> ramp (int n, float from, float to)
{
    std::vector<float> v (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t> (i)] = from + (to - from) * static_cast<float> (i) / static_cast<float> (n - 1);
    return v;
}

// The cycle an import must produce from an excerpt, by the resampling rule.
std::vector<float> expectedCycle (const std::vector<float>& excerpt)
{
    const auto n = static_cast<int> (excerpt.size());
    std::vector<float> cycle (frameSize);
    float peak = 0.0f;
    for (int i = 0; i < frameSize; ++i)
    {
        const double pos = i * (static_cast<double> (n) / 2048.0);
        // The modulo keeps the index inside the excerpt, and the next line wraps i1 to 0 past the
        // end.
        const int i0 = static_cast<int> (pos) % n;
        const int i1 = (i0 + 1) % n;
        const auto frac = static_cast<float> (pos - std::floor (pos));
        const float a = excerpt[static_cast<size_t> (i0)], b = excerpt[static_cast<size_t> (i1)];
        cycle[static_cast<size_t> (i)] = a + (b - a) * frac;
        peak = std::max (peak, std::abs (cycle[static_cast<size_t> (i)]));
    }
    // Cycles peaking at 0.001 or less stay as they are; the silent-file test relies on this.
    if (peak > 0.001f)
        for (auto& v : cycle)
            v /= peak;
    return cycle;
}

// Every frame of the slot holds `cycle`.
void expectSlotHolds (const WavetableBank& bank, int table, const std::vector<float>& cycle, float tolerance)
{
    // Frames 0, 1, 128 and 255 stand in for the whole table, covering both ends and the middle.
    const float* data = bank.getTableData (table);
    for (int f : { 0, 1, 128, 255 })
        for (int i = 0; i < frameSize; ++i)
            ASSERT_NEAR (data[f * frameSize + i], cycle[static_cast<size_t> (i)], tolerance) << "frame " << f << " sample " << i;
}

bool slotIsSilent (const WavetableBank& bank, int table)
{
    const float* data = bank.getTableData (table);
    return std::all_of (data, data + tableSize, [] (float v) { return v == 0.0f; });
}
} // namespace

// Indices 0 to 12 name the nine generated tables and the four user slots, which start silent; -1,
// 13 and 63 give "---" and no data, as does any index of a bank never loaded.
TEST (WavetableBank, ListsThirteenTablesAndAnswersOutOfRangeIndices)
{
    const auto& bank = loadedBank();
    const char* names[] = { "Sine", "Saw", "Square", "Spectral", "Formant A", "Formant E", "Bass 01", "Bass 02",
                            "Noise", "USR1", "USR2", "USR3", "USR4" };
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ (bank.getTableName (i), juce::String (names[i]));
        EXPECT_NE (bank.getTableData (i), nullptr);
    }

    for (int index : { -1, 13, 63 })
    {
        EXPECT_EQ (bank.getTableName (index), juce::String ("---"));
        EXPECT_EQ (bank.getTableData (index), nullptr);
    }

    for (int slot = 9; slot <= 12; ++slot)
        EXPECT_TRUE (slotIsSilent (bank, slot)) << slot;

    WavetableBank empty;
    EXPECT_EQ (empty.getTableData (0), nullptr);
    EXPECT_EQ (empty.getTableName (0), juce::String ("---"));
}

// Eight frames per table, including both ends, must agree with the direct formulas to within 1e-6
// at every sample.
TEST (WavetableBank, GeneratedFramesMatchTheFormulasEvaluatedDirectly)
{
    const auto& bank = loadedBank();
    for (int table = 0; table < WavetableBank::numGeneratedTables; ++table)
    {
        for (int f : { 0, 1, 37, 127, 128, 200, 254, 255 })
        {
            const auto expected = directFrame (table, f);
            const auto actual = frameOf (bank, table, f);
            float worst = 0.0f;
            for (int i = 0; i < frameSize; ++i)
                worst = std::max (worst, std::abs (actual[static_cast<size_t> (i)] - expected[static_cast<size_t> (i)]));
            EXPECT_LE (worst, 1.0e-6f) << bank.getTableName (table) << " frame " << f;
        }
    }
}

// Every frame of every generated table peaks above the 0.001 threshold, so all are normalised to
// 1.
TEST (WavetableBank, EveryGeneratedFramePeaksAtOne)
{
    const auto& bank = loadedBank();
    for (int table = 0; table < WavetableBank::numGeneratedTables; ++table)
        for (int f = 0; f < WavetableBank::numFrames; ++f)
        {
            const auto frame = frameOf (bank, table, f);
            float peak = 0.0f;
            for (float v : frame)
                peak = std::max (peak, std::abs (v));
            ASSERT_NEAR (peak, 1.0f, 1.0e-6f) << bank.getTableName (table) << " frame " << f;
        }
}

TEST (WavetableBank, SineAndBassStartAsAPureSineAndSquareNarrowsItsDuty)
{
    const auto& bank = loadedBank();
    const auto sine = frameOf (bank, 0, 0);
    // Sample 512 is a quarter of the 2048-sample cycle, an angle of pi / 2, where the sine is 1.
    EXPECT_FLOAT_EQ (sine[512], 1.0f);
    for (int i = 0; i < frameSize; ++i)
        ASSERT_NEAR (sine[static_cast<size_t> (i)], std::sin (angle (i)), 1.0e-6f);
    EXPECT_EQ (frameOf (bank, 6, 0), sine);

    const auto first = frameOf (bank, 2, 0);
    const auto last = frameOf (bank, 2, 255);
    const auto highCount = [] (const std::vector<float>& frame) {
        return static_cast<int> (std::count (frame.begin(), frame.end(), 1.0f));
    };
    EXPECT_EQ (highCount (first), 1024);
    EXPECT_EQ (first[1023], 1.0f);
    EXPECT_EQ (first[1024], -1.0f);
    EXPECT_EQ (highCount (last), 102);
    EXPECT_EQ (last[101], 1.0f);
    EXPECT_EQ (last[102], -1.0f);
}

// Loading again must keep slot 9's storage where it was, still stop at index 12, and give noise
// equal to the shared bank's.
TEST (WavetableBank, NoiseIsTheSameInEveryBankAndLoadingTwiceChangesNothing)
{
    WavetableBank other;
    other.loadBuiltInTables();
    const float* before = other.getTableData (9);
    other.loadBuiltInTables();

    EXPECT_EQ (other.getTableData (9), before);
    EXPECT_EQ (other.getTableData (13), nullptr);
    EXPECT_TRUE (std::equal (other.getTableData (8), other.getTableData (8) + tableSize, loadedBank().getTableData (8)));
}

// Each test gets its own bank with built-in tables loaded, so imports never touch the shared one.
class WavetableBankImport : public ::testing::Test
{
protected:
    void SetUp() override { bank.loadBuiltInTables(); }

    WavetableBank bank;
    TempDir temp;
};

// Import slot 0 fills table 9 and renames it after the file's stem in upper case; a four-sample
// file is refused, leaving table 10 silent and named USR2.
TEST_F (WavetableBankImport, EightFramesAreStretchedOverTheCycleAndFourAreRefused)
{
    const std::vector<float> eight { 0.1f, 0.5f, -0.2f, 0.8f, -0.9f, 0.3f, 0.0f, -0.4f };
    ASSERT_TRUE (bank.importUserTable (0, writeAudio (temp.file ("eight.wav"), 44100.0, { eight }, 32)));
    expectSlotHolds (bank, 9, expectedCycle (eight), 1.0e-6f);
    EXPECT_EQ (bank.getTableName (9), juce::String ("EIGHT"));

    EXPECT_FALSE (bank.importUserTable (1, writeAudio (temp.file ("four.wav"), 44100.0, { { 0.5f, 0.1f, -0.5f, 0.2f } })));
    EXPECT_TRUE (slotIsSilent (bank, 10));
    EXPECT_EQ (bank.getTableName (10), juce::String ("USR2"));
}

// At 1000 Hz the 500 left samples, half a second, are all used while the right channel's constant
// is ignored.
TEST_F (WavetableBankImport, TakesTheLeftChannelAndAtMostOneSecond)
{
    const auto left = ramp (500, -1.0f, 0.5f);
    const std::vector<float> right (500, 0.25f);
    ASSERT_TRUE (bank.importUserTable (1, writeAudio (temp.file ("stereo.aiff"), 1000.0, { left, right })));
    expectSlotHolds (bank, 10, expectedCycle (left), 1.0e-6f);

    // Three seconds at 8 kHz: the first second rises, the rest is a constant that must not appear.
    auto threeSeconds = ramp (8000, 0.0f, 1.0f);
    threeSeconds.resize (24000, -1.0f);
    ASSERT_TRUE (bank.importUserTable (2, writeAudio (temp.file ("long.wav"), 8000.0, { threeSeconds }, 32)));
    expectSlotHolds (bank, 11, expectedCycle ({ threeSeconds.begin(), threeSeconds.begin() + 8000 }), 1.0e-6f);
}

// A constant of 0.0005 peaks below the 0.001 threshold, so it lands unscaled; the 1e-9 tolerance
// would catch any normalising.
TEST_F (WavetableBankImport, SilentFileStaysUnnormalisedAndStillRenamesTheSlot)
{
    const std::vector<float> quiet (64, 0.0005f);
    ASSERT_TRUE (bank.importUserTable (3, writeAudio (temp.file ("hush.wav"), 48000.0, { quiet }, 32)));
    expectSlotHolds (bank, 12, std::vector<float> (frameSize, 0.0005f), 1.0e-9f);
    EXPECT_EQ (bank.getTableName (12), juce::String ("HUSH"));
}

// The name keeps six characters, so "my_wavetable" becomes MY_WAV; a second import replaces name
// and samples but reuses the same storage.
TEST_F (WavetableBankImport, NamesTheSlotAfterSixUpperCaseCharactersAndASecondImportReplacesBoth)
{
    const float* storage = bank.getTableData (9);
    const auto up = ramp (100, -0.5f, 1.0f);
    const auto down = ramp (100, 1.0f, -0.25f);

    ASSERT_TRUE (bank.importUserTable (0, writeAudio (temp.file ("my_wavetable.wav"), 44100.0, { up }, 32)));
    EXPECT_EQ (bank.getTableName (9), juce::String ("MY_WAV"));
    expectSlotHolds (bank, 9, expectedCycle (up), 1.0e-6f);

    ASSERT_TRUE (bank.importUserTable (0, writeAudio (temp.file ("a.aif"), 44100.0, { down })));
    EXPECT_EQ (bank.getTableName (9), juce::String ("A"));
    expectSlotHolds (bank, 9, expectedCycle (down), 1.0e-6f);
    EXPECT_EQ (bank.getTableData (9), storage);
}

TEST_F (WavetableBankImport, RefusesBadSlotsAndDamagedFilesLeavingTheSlotAsItWas)
{
    const auto good = ramp (64, -1.0f, 1.0f);
    ASSERT_TRUE (bank.importUserTable (0, writeAudio (temp.file ("keep.wav"), 44100.0, { good }, 32)));
    // A copy of table 9 after a good import, for checking that each refusal leaves it untouched.
    const std::vector<float> kept (bank.getTableData (9), bank.getTableData (9) + tableSize);

    const auto textFile = temp.file ("notes.wav");
    textFile.replaceWithText ("this is not audio");
    std::vector<float> withNaN (64, 0.5f);
    withNaN[10] = std::numeric_limits<float>::quiet_NaN();
    const auto oversized = writeRawWav (temp.file ("huge.wav"), 44100, 64);
    {
        juce::FileOutputStream grow (oversized);
        // Writing one byte at maxFileBytes makes the file exactly one byte over that limit.
        ASSERT_TRUE (grow.setPosition (SafeAudioFileReader::maxFileBytes));
        grow.writeByte (0);
    }
    // The framework's reader names every channel past its layout's own by a number that leaves its type's range.
    const auto manyChannels = writeRawWav (temp.file ("channels.wav"), 44100, 64);
    {
        juce::FileOutputStream patch (manyChannels);
        // Offset 22 is the channel count in a WAV whose fmt chunk comes first: 12 bytes of RIFF
        // header, 8 of chunk header, 2 of format tag.
        ASSERT_TRUE (patch.setPosition (22));
        patch.writeShort (300);
    }
    // An RF64's "ds64" sizes, which the framework's reader takes as signed and uses only when positive.
    const auto rf64 = [this] (const char* name, wav_chunks::Rf64Sizes claimed, const juce::MemoryBlock& after = {}) {
        return wav_chunks::writeRf64 (temp.file (name), after, claimed);
    };
    // minus8 reads as -8 when taken as signed 64-bit, and 2^63 is the smallest size that reads as
    // negative.
    constexpr juce::uint64 minus8 = 0xfffffffffffffff8, twoTo63 = 1ull << 63;
    // The RIFF size an intact RF64 fixture carries, its total length minus 8.
    const auto wholeRiff = wav_chunks::rf64().getSize() - 8;
    // 200000 opening tags and no closing ones nest the XML 200000 levels deep.
    const auto deepXml = wav_chunks::chunk ("iXML", juce::String::repeatedString ("<a>", 200000));

    const struct
    {
        const char* what;
        int slot;
        juce::File file;
    } refused[] = {
        { "slot -1", -1, writeAudio (temp.file ("ok.wav"), 44100.0, { good }) },
        { "slot 4", 4, temp.file ("ok.wav") },
        { "missing file", 0, temp.file ("absent.wav") },
        { "not audio", 0, textFile },
        { "rate 0", 0, writeRawWav (temp.file ("rate0.wav"), 0, 64) },
        { "rate 4", 0, writeRawWav (temp.file ("rate4.wav"), 4, 64) },
        { "absurd rate", 0, writeRawWav (temp.file ("rateHuge.wav"), 4000000000u, 64) },
        { "not finite", 0, writeAudio (temp.file ("nan.wav"), 44100.0, { withNaN }, 32) },
        // Frames larger than the reader's buffer: it would read nothing, forever.
        { "42753 channels", 0, writeRawAiff (temp.file ("channels.aiff"), 42753, 16, 1254) },
        { "a WAV of 300 channels", 0, manyChannels },
        { "60339-bit samples", 0, writeRawAiff (temp.file ("bits.aiff"), 1, 60339, 1254) },
        // A frame of no bytes would divide by zero.
        { "4-bit samples", 0, writeRawAiff (temp.file ("nibbles.aiff"), 1, 4, 1254) },
        { "larger than any wavetable source", 0, oversized },
        { "RF64 data of -8 bytes", 0, rf64 ("minus8.wav", { {}, minus8 }) },
        { "RF64 data of 2^63 bytes, deep iXML after", 0, rf64 ("xml.wav", { {}, twoTo63 }, deepXml) },
        { "RF64 data of 2^63 bytes, 300 channels after", 0,
          rf64 ("fmt.wav", { {}, twoTo63 }, wav_chunks::extensibleFmt (300, 16)) },
        { "RF64 data of 2^63 bytes, a 4 GB bext after", 0,
          rf64 ("bext.wav", { {}, twoTo63 }, wav_chunks::chunk ("bext", "", 0xffffffffu)) },
        { "RF64 data of 2^63 - 2 bytes", 0, rf64 ("max.wav", { {}, twoTo63 - 2 }) },
        // The samples and their pad byte are all the data there is.
        { "RF64 data one byte past the end", 0, rf64 ("data1.wav", { {}, wav_chunks::rf64Frames + 2 }) },
        { "RF64 RIFF one byte past the end", 0, rf64 ("riff1.wav", { wholeRiff + 1, {} }) },
        { "RF64 RIFF of 2^63 bytes", 0, rf64 ("riff63.wav", { twoTo63, {} }) },
        { "RF64 of true sizes, 300 channels after its data", 0,
          rf64 ("after.wav", {}, wav_chunks::extensibleFmt (300, 16)) },
    };

    // Every case must fail and leave table 9's samples and its name KEEP exactly as they were.
    for (const auto& c : refused)
    {
        EXPECT_FALSE (bank.importUserTable (c.slot, c.file)) << c.what;
        EXPECT_TRUE (std::equal (kept.begin(), kept.end(), bank.getTableData (9))) << c.what;
        EXPECT_EQ (bank.getTableName (9), juce::String ("KEEP")) << c.what;
    }

    // A bank never loaded refuses even the file that imported above.
    WavetableBank unloaded;
    EXPECT_FALSE (unloaded.importUserTable (0, temp.file ("keep.wav")));
}

// A WAV's XML metadata would go to the framework's XML parser, which never returns on some shapes and recurses
// once per level, and other metadata is given as much memory as its chunk claims; the import uses none of it, so
// such a file imports like any other, as a WAV and as an RF64 (where the chunk follows odd-sized data).
TEST_F (WavetableBankImport, WavMetadataNeverReachesTheReader)
{
    const struct
    {
        const char* type;
        juce::String text;
        std::optional<juce::uint32> claimedLength;
    } chunks[] {
        { "iXML", "<BWFXML>a<?x?>b</BWFXML>", {} },
        { "axml", "<ebucore:ebuCoreMain>a<?x?>b</ebucore:ebuCoreMain>", {} },
        { "iXML", juce::String::repeatedString ("<a>", 200000), {} },
        { "cue ", "", 0xe4000000u },
    };

    // Each chunk follows the data both in a plain WAV and in an RF64, and both must import the
    // constant 1000 as a flat cycle of 1.
    for (const auto& [type, text, claimedLength] : chunks)
    {
        const auto after = wav_chunks::chunk (type, text, claimedLength);
        for (const auto& file : { writeWavWithChunks (temp.file ("meta.wav"), after),
                                  wav_chunks::writeRf64 (temp.file ("meta-rf64.wav"), after) })
        {
            ASSERT_TRUE (bank.importUserTable (0, file)) << type << " in " << file.getFileName();
            EXPECT_FLOAT_EQ (bank.getTableData (9)[100], 1.0f) << "a constant excerpt normalises to 1";
        }
    }
}

// An AIFF's marker, comment, instrument and loop-description chunks are parsed by the framework's reader for
// metadata alone, and a damaged one is read past its end; the import uses none of it, so such a file imports
// like any other.
TEST_F (WavetableBankImport, AiffMetadataNeverReachesTheReader)
{
    for (const auto* type : { "cate", "MARK", "COMT", "INST", "basc" })
    {
        juce::MemoryOutputStream body;
        body.write ("AIFFCOMM", 8);
        body.writeIntBigEndian (18);
        body.writeShortBigEndian (1);
        body.writeIntBigEndian (64);
        body.writeShortBigEndian (16);
        const unsigned char rate44100[] { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        body.write (rate44100, sizeof (rate44100));
        // A chunk that claims much and holds bytes no parser expects.
        body.write (type, 4);
        // The chunk's stated 6 bytes are exactly what follows, so the sound chunk after it is
        // still found.
        body.writeIntBigEndian (6);
        body.write ("\xff\xff\xaf\xaf\xaf\xaf", 6);
        body.write ("SSND", 4);
        // The SSND size covers the offset and block-size fields plus 64 samples of 2 bytes.
        body.writeIntBigEndian (8 + 64 * 2);
        body.writeIntBigEndian (0);
        body.writeIntBigEndian (0);
        for (int i = 0; i < 64; ++i)
            body.writeShortBigEndian (12000);

        juce::MemoryOutputStream file;
        file.write ("FORM", 4);
        // The FORM size counts everything after its own 8-byte header, which is the body.
        file.writeIntBigEndian (static_cast<int> (body.getDataSize()));
        file.write (body.getData(), body.getDataSize());
        const auto aiff = temp.file ("meta.aiff");
        ASSERT_TRUE (aiff.replaceWithData (file.getData(), file.getDataSize()));

        ASSERT_TRUE (bank.importUserTable (0, aiff)) << type;
        EXPECT_FLOAT_EQ (bank.getTableData (9)[100], 1.0f) << type << ": a constant excerpt normalises to 1";
    }
}

// The import writes a slot's samples on the message thread while voices read them on the audio thread: the
// reader must neither block nor see anything but whole samples, and the slot's storage must stay where it was.
TEST_F (WavetableBankImport, ImportsWhileAVoicePlaysTheSlot)
{
    const auto rising = writeAudio (temp.file ("rising.wav"), 44100.0, { ramp (256, -1.0f, 1.0f) }, 32);
    const auto falling = writeAudio (temp.file ("falling.wav"), 44100.0, { ramp (256, 1.0f, -1.0f) }, 32);
    // The slot's storage address, which must survive twenty imports unchanged.
    const float* slot = bank.getTableData (9);

    std::atomic<bool> done { false };
    // Only the audio thread writes this; the join below orders that write before the main thread
    // reads it.
    bool finite = true;
    std::thread audio ([&] {
        UnisonVoice voice;
        voice.prepare (48000.0, 256);
        voice.setNumVoices (8);
        voice.setPosition (0.4f);
        voice.setFrequency (220.0f);
        std::vector<float> left (256), right (256);
        while (! done.load())
        {
            // The voice re-reads the slot pointer every block, so it plays the storage while
            // imports rewrite it.
            voice.setTableData (bank.getTableData (9));
            voice.process (left.data(), right.data(), 256);
            finite = finite && signal_measure::allFinite (left) && signal_measure::allFinite (right);
        }
    });

    // Twenty imports alternate rising and falling; the last, i = 19, is falling, which sets the
    // final samples and the name FALLIN.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (bank.importUserTable (0, i % 2 == 0 ? rising : falling));
    done = true;
    audio.join();

    EXPECT_TRUE (finite);
    EXPECT_EQ (bank.getTableData (9), slot);
    expectSlotHolds (bank, 9, expectedCycle (ramp (256, 1.0f, -1.0f)), 1.0e-6f);
    EXPECT_EQ (bank.getTableName (9), juce::String ("FALLIN"));
}
