// The user wavetable import (the call LOAD WAV makes) fed WAV, RF64 and AIFF files whose headers hold any value:
// each field the framework's readers take, one at a time at each extreme, and the combinations that reach the
// readers' frame-size arithmetic. Every file is refused with one of LOAD WAV's warnings and leaves the slot as it
// was, or imports one finite cycle; under the sanitizers no arithmetic on a field may be undefined. Then the
// files whose sound is shorter than their headers claim: only the frames a file holds are read.
//
// With OSTREL_IMPORT_SEED_DIR set, the table's files are also written to that folder. The import fuzzer's corpus
// holds those that add coverage to it (libFuzzer's -merge=1) and the files named after the faults they showed.
#include "Engine/WavetableBank.h"

#include "common/TempDir.h"
#include "common/WavChunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

namespace
{
using Bytes = juce::MemoryBlock;
using Kind = ReadProblem::Kind;

// A header field: where it is (from the start of the chunk tagged `chunk`), its width and its byte order.
struct Field
{
    const char* name;
    const char* chunk;
    int offset;
    int width;
    bool bigEndian = false;
};

// The n-th 16-bit sample of every fixture: a jagged wave, so a cycle made of fewer or other frames differs.
juce::int16 sampleAt (int n) { return static_cast<juce::int16> ((n * 2011) % 30000 - 15000); }

// `numBytes` bytes of 16-bit samples; an odd count cuts the last sample.
Bytes sound (int numBytes, bool bigEndian)
{
    juce::MemoryOutputStream out;
    for (int n = 0; n < (numBytes + 1) / 2; ++n)
        bigEndian ? out.writeShortBigEndian (sampleAt (n)) : out.writeShort (sampleAt (n));
    auto bytes = out.getMemoryBlock();
    bytes.setSize (static_cast<size_t> (numBytes));
    return bytes;
}

// A RIFF WAV of the given "fmt " chunk and `dataBytes` bytes of sound, its data chunk claiming `claimed` bytes.
Bytes wav (const Bytes& fmtChunk, int dataBytes, std::optional<juce::uint32> claimed = {})
{
    juce::MemoryOutputStream chunks;
    chunks << fmtChunk;
    chunks.write ("data", 4);
    chunks.writeInt (static_cast<int> (claimed.value_or (static_cast<juce::uint32> (dataBytes))));
    chunks << sound (dataBytes, false);
    return wav_chunks::riff (chunks.getMemoryBlock());
}

Bytes monoWav (int frames) { return wav (wav_chunks::fmt (1, 16), 2 * frames); }

// A 16-bit mono AIFF at 44.1 kHz: COMM claims `frames`, the sound chunk holds `soundBytes` and claims `claimed`
// (its true size by default), and `after` follows it. An AIFC one names its compression "NONE".
Bytes aiff (juce::uint32 frames, int soundBytes, std::optional<juce::uint32> claimed = {}, const Bytes& after = {},
            bool aifc = false)
{
    juce::MemoryOutputStream body;
    body.write (aifc ? "AIFCCOMM" : "AIFFCOMM", 8);
    body.writeIntBigEndian (aifc ? 24 : 18);
    body.writeShortBigEndian (1);
    body.writeIntBigEndian (static_cast<int> (frames));
    body.writeShortBigEndian (16);
    const unsigned char rate44100[] { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    body.write (rate44100, sizeof (rate44100));
    if (aifc)
        body.write ("NONE\0\0", 6); // and an empty name
    body.write ("SSND", 4);
    body.writeIntBigEndian (static_cast<int> (claimed.value_or (static_cast<juce::uint32> (8 + soundBytes))));
    body.writeIntBigEndian (0); // offset
    body.writeIntBigEndian (0); // block size
    body << sound (soundBytes, true);
    body << after;

    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (static_cast<int> (body.getDataSize()));
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

Bytes monoAiff (int frames) { return aiff (static_cast<juce::uint32> (frames), 2 * frames); }

void put (Bytes& bytes, const Field& field, juce::uint64 value)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto* tag = std::search (data, data + bytes.getSize(), field.chunk, field.chunk + 4);
    ASSERT_NE (tag, data + bytes.getSize()) << field.name;
    const auto at = static_cast<size_t> (tag - data + field.offset);
    ASSERT_LE (at + static_cast<size_t> (field.width), bytes.getSize()) << field.name;
    for (int i = 0; i < field.width; ++i)
    {
        const int shift = 8 * (field.bigEndian ? field.width - 1 - i : i);
        bytes[at + static_cast<size_t> (i)] = static_cast<char> (value >> shift);
    }
}

// The extremes a field of `width` bytes can take, as unsigned values of that width, each once.
std::vector<juce::uint64> extremesOf (int width)
{
    const auto mask = width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
    const auto signedMin = 1ull << (8 * std::min (width, 8) - 1);
    std::set<juce::uint64> values;
    for (juce::uint64 v : { 0ull, 1ull, ~0ull, signedMin, signedMin - 1, 0x80000000ull, 0x7fffffffull, 0x8000ull,
                            0xffffull, 0x7fffull })
        values.insert (v & mask);
    return { values.begin(), values.end() };
}

class WavetableImportHeaders : public ::testing::Test
{
protected:
    void SetUp() override { bank.loadBuiltInTables(); }

    // Imports the file into a user slot as LOAD WAV does and gives why it was refused, if it was. A refusal
    // must be one LOAD WAV warns of and leave the slot as it was; an import must put one finite cycle, peak
    // at most 1, in every frame.
    std::optional<Kind> importChecked (const juce::String& name, const Bytes& bytes, const char* extension, int userSlot = 0)
    {
        SCOPED_TRACE (name.toStdString());
        seed (name, bytes);
        const auto file = temp.file ("import" + juce::String (extension));
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto before = slot (userSlot);
        Kind problem = Kind::none;
        if (! bank.importUserTable (userSlot, file, problem))
        {
            EXPECT_TRUE (problem == Kind::notUsable || problem == Kind::tooShort) << static_cast<int> (problem);
            EXPECT_EQ (slot (userSlot), before);
            return problem;
        }

        const float* data = bank.getTableData (WavetableBank::firstUserTable + userSlot);
        EXPECT_TRUE (std::all_of (data, data + WavetableBank::frameSize,
                                  [] (float v) { return std::isfinite (v) && std::abs (v) <= 1.0f; }));
        for (int f = 1; f < WavetableBank::numFrames; ++f)
            EXPECT_TRUE (std::equal (data, data + WavetableBank::frameSize, data + f * WavetableBank::frameSize)) << f;
        return std::nullopt;
    }

    static void seed (const juce::String& name, const Bytes& bytes)
    {
        if (const auto* folder = std::getenv ("OSTREL_IMPORT_SEED_DIR"))
            juce::File (folder)
                .getChildFile (name.toLowerCase().replaceCharacter (' ', '-').retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789-"))
                .replaceWithData (bytes.getData(), bytes.getSize());
    }

    void eachExtreme (const char* what, const Bytes& fixture, const char* extension, std::initializer_list<Field> fields)
    {
        for (const auto& field : fields)
            for (const auto value : extremesOf (field.width))
            {
                auto bytes = fixture;
                put (bytes, field, value);
                importChecked (juce::String (what) + " " + field.name + " " + juce::String::toHexString ((juce::int64) value),
                               bytes, extension);
            }
    }

    std::vector<float> slot (int userSlot) const
    {
        const float* data = bank.getTableData (WavetableBank::firstUserTable + userSlot);
        return { data, data + WavetableBank::tableSize };
    }

    WavetableBank bank;
    TempDir temp;
};

const Field riffSize { "RIFF size", "RIFF", 4, 4 }, fmtSize { "fmt size", "fmt ", 4, 4 },
    format { "format", "fmt ", 8, 2 }, channels { "channels", "fmt ", 10, 2 }, rate { "rate", "fmt ", 12, 4 },
    byteRate { "byte rate", "fmt ", 16, 4 }, blockAlign { "block align", "fmt ", 20, 2 },
    bits { "bits", "fmt ", 22, 2 }, dataSize { "data size", "data", 4, 4 };
} // namespace

TEST_F (WavetableImportHeaders, EveryFieldAtEachExtremeIsRefusedOrReadAsOneCycle)
{
    eachExtreme ("wav", monoWav (64), ".wav", { riffSize, fmtSize, format, channels, rate, byteRate, blockAlign, bits, dataSize });

    eachExtreme ("extensible", wav (wav_chunks::extensibleFmt (1, 16), 128), ".wav",
                 { fmtSize, format, channels, bits, { "extension size", "fmt ", 24, 2 }, { "valid bits", "fmt ", 26, 2 },
                   { "channel mask", "fmt ", 28, 4 }, { "sub-format data1", "fmt ", 32, 4 },
                   { "sub-format data2", "fmt ", 36, 2 }, { "sub-format data3", "fmt ", 38, 2 },
                   { "sub-format data4", "fmt ", 40, 8 }, dataSize });

    eachExtreme ("rf64", wav_chunks::rf64(), ".wav",
                 { { "ds64 size", "ds64", 4, 4 }, { "ds64 RIFF size", "ds64", 8, 8 }, { "ds64 data size", "ds64", 16, 8 },
                   { "ds64 sample count", "ds64", 24, 8 }, { "ds64 table length", "ds64", 32, 4 }, channels, rate,
                   byteRate, bits, dataSize });

    const Field commSize { "COMM size", "COMM", 4, 4, true };
    eachExtreme ("aiff", monoAiff (64), ".aiff",
                 { { "FORM size", "FORM", 4, 4, true }, commSize, { "channels", "COMM", 8, 2, true },
                   { "frames", "COMM", 10, 4, true }, { "bits", "COMM", 14, 2, true },
                   { "rate exponent", "COMM", 16, 2, true }, { "rate mantissa", "COMM", 18, 4, true },
                   { "SSND size", "SSND", 4, 4, true }, { "SSND offset", "SSND", 8, 4, true },
                   { "SSND block size", "SSND", 12, 4, true } });

    eachExtreme ("aifc", aiff (64, 128, {}, {}, true), ".aiff", { commSize, { "compression", "COMM", 26, 4, true } });
}

// The 80-bit rate: sign and exponent, then the mantissa's top 32 bits (the rest stay zero). Rates the import
// plays are read; the rest are refused as no readable file.
TEST_F (WavetableImportHeaders, TheAiffRateAtEachExtremeIsReadOnlyWhenItIsARate)
{
    const std::optional<Kind> imports, refused = Kind::notUsable;
    const struct
    {
        const char* name;
        juce::uint16 signAndExponent;
        juce::uint32 mantissa;
        std::optional<Kind> expected;
    } rates[] {
        { "44100", 0x400e, 0xac440000, imports },
        { "11332 with no integer bit", 0x400e, 0x2c440000, imports },
        { "zero", 0, 0, refused },
        { "minus zero", 0x8000, 0, refused },
        { "denormal", 0, 1, refused },
        { "infinity", 0x7fff, 0x80000000, refused },
        { "NaN", 0x7fff, 0xc0000000, refused },
        { "minus 44100", 0xc00e, 0xac440000, refused },
        { "huge", 0x43fe, 0xffffffff, refused },
        { "largest the reader shifts", 0x401c, 0xffffffff, refused },
        { "twice that", 0x401d, 0x80000000, refused },
        { "2 Hz", 0x4000, 0x80000000, refused },
        { "1 Hz", 0x3fff, 0x80000000, refused },
    };

    for (const auto& r : rates)
    {
        auto bytes = monoAiff (64);
        put (bytes, { "exponent", "COMM", 16, 2, true }, r.signAndExponent);
        put (bytes, { "mantissa", "COMM", 18, 4, true }, r.mantissa);
        EXPECT_EQ (importChecked (juce::String ("aiff rate ") + r.name, bytes, ".aiff"), r.expected) << r.name;
    }
}

// The WAV reader takes a frame's size from the byte rate and the rate when the bits are over 64, and from the
// channels and bits otherwise; the AIFF reader from the channels and bits.
TEST_F (WavetableImportHeaders, CombinationsReachingTheFrameSizeArithmetic)
{
    const juce::uint64 manyBits[] { 65, 0x7fff, 0x8000, 0xffff };
    const juce::uint64 rates[] { 0xffffffff, 1, 0x80000000, 0x7fffffff, 44100 };
    const juce::uint64 byteRates[] { 0x80000000, 0xffffffff, 0, 1, 88200, 0x7fffffff };
    const juce::uint64 someChannels[] { 0, 1, 2, 0xffff };
    for (auto b : manyBits)
        for (auto r : rates)
            for (auto br : byteRates)
                for (auto c : someChannels)
                {
                    auto bytes = monoWav (64);
                    put (bytes, bits, b);
                    put (bytes, rate, r);
                    put (bytes, byteRate, br);
                    put (bytes, channels, c);
                    importChecked (juce::String::formatted ("wav bits %x rate %x byte rate %x channels %x",
                                                                      (int) b, (unsigned) r, (unsigned) br, (int) c),
                                             bytes, ".wav");
                }

    const juce::uint64 counts[] { 0, 1, 2, 8, 16, 65, 0x7fff, 0x8000, 0xffff };
    for (auto c : counts)
        for (auto b : counts)
        {
            auto pcm = monoWav (64);
            put (pcm, channels, c);
            put (pcm, bits, b);
            importChecked (juce::String::formatted ("wav channels %x bits %x", (int) c, (int) b), pcm, ".wav");

            auto sound = monoAiff (64);
            put (sound, { "channels", "COMM", 8, 2, true }, c);
            put (sound, { "bits", "COMM", 14, 2, true }, b);
            importChecked (juce::String::formatted ("aiff channels %x bits %x", (int) c, (int) b), sound, ".aiff");
        }
}

// The 172-byte file whose header divided INT_MIN by -1 in the framework's reader; with sane values the same
// branch reads the bits from the byte rate.
TEST_F (WavetableImportHeaders, TheHeaderThatTrappedIsRefusedAndBitsOver64TakeTheFrameFromTheByteRate)
{
    auto trapped = monoWav (64);
    put (trapped, rate, 0xffffffff);
    put (trapped, byteRate, 0x80000000);
    put (trapped, bits, 65);
    ASSERT_EQ (trapped.getSize(), 172u);
    EXPECT_EQ (importChecked ("wav that trapped", trapped, ".wav"), Kind::notUsable);

    auto wide = monoWav (64);
    put (wide, bits, 65);
    ASSERT_EQ (importChecked ("wav of 65 bits and a byte rate of 2 per frame", wide, ".wav", 0), std::nullopt);
    ASSERT_EQ (importChecked ("wav of 64 frames", monoWav (64), ".wav", 1), std::nullopt);
    EXPECT_EQ (slot (0), slot (1));
}

// A header that claims more sound than the file holds is read for the frames it holds, never more: the import
// makes the cycle an honest file of those frames makes, or refuses it as too short as it refuses that file.
TEST_F (WavetableImportHeaders, OnlyTheFramesTheFileHoldsAreRead)
{
    const juce::uint32 claims2048 = 4096, claims2GB = 0x80000000;
    // The chunk after the sound holds values no sample of the fixture has.
    const auto after = wav_chunks::chunk ("zzzz", juce::String::repeatedString ("\x7f", 64));
    const struct
    {
        const char* what;
        Bytes file;
        int framesHeld;
        const char* extension;
    } cases[] {
        { "48-byte WAV claiming 2048 frames", wav (wav_chunks::fmt (1, 16), 4, claims2048), 2, ".wav" },
        { "WAV of 2 GB over 128 bytes", wav (wav_chunks::fmt (1, 16), 128, claims2GB), 64, ".wav" },
        { "WAV cut at an odd byte after 8 frames", wav (wav_chunks::fmt (1, 16), 17, 64), 8, ".wav" },
        { "WAV cut at an odd byte after 7 frames", wav (wav_chunks::fmt (1, 16), 15, 64), 7, ".wav" },
        { "AIFF claiming 2048 frames over 2", aiff (2048, 4, 8 + claims2048), 2, ".aiff" },
        { "AIFF claiming 2048 frames over 64", aiff (2048, 128, 8 + claims2048), 64, ".aiff" },
        { "AIFF sound chunk of 2 GB over 64 frames", aiff (2048, 128, claims2GB), 64, ".aiff" },
        { "AIFF cut at an odd byte after 8 frames", aiff (2048, 17, 8 + 64), 8, ".aiff" },
        { "AIFF cut at an odd byte after 7 frames", aiff (2048, 15, 8 + 64), 7, ".aiff" },
        { "AIFF of 8 frames whose COMM claims 12, a chunk after", aiff (12, 16, {}, after), 8, ".aiff" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto honest = juce::String (c.extension) == ".wav" ? monoWav (c.framesHeld) : monoAiff (c.framesHeld);
        const auto expected = importChecked ("honest " + juce::String (c.what), honest, c.extension, 1);
        EXPECT_EQ (expected, c.framesHeld < 8 ? std::optional<Kind> (Kind::tooShort) : std::nullopt);
        EXPECT_EQ (importChecked (c.what, c.file, c.extension, 0), expected);
        EXPECT_EQ (slot (0), slot (1));
    }
}
