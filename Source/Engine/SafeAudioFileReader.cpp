#include "SafeAudioFileReader.h"

#include "OutsideInput/UserFile.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace
{
juce::int64 sizeOf (const juce::MemoryBlock& bytes) { return static_cast<juce::int64> (bytes.getSize()); }

bool isTag (const juce::MemoryBlock& bytes, juce::int64 at, const char* tag)
{
    return at + 4 <= sizeOf (bytes) && std::memcmp (static_cast<const char*> (bytes.getData()) + at, tag, 4) == 0;
}

// Little-endian values as the framework's stream reads them: 0 when the bytes run out.
juce::uint64 readLittleEndian (const juce::MemoryBlock& bytes, juce::int64 at, int numBytes)
{
    if (at + numBytes > sizeOf (bytes))
        return 0;

    juce::uint64 value = 0;
    for (int i = numBytes; --i >= 0;)
        value = (value << 8) | (juce::uint8) bytes[(size_t) (at + i)];
    return value;
}

bool isChunkTheReaderKnows (const juce::MemoryBlock& bytes, juce::int64 at)
{
    for (const auto* tag : { "fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" })
        if (isTag (bytes, at, tag))
            return true;
    return false;
}

juce::int64 readBigEndian32 (const juce::MemoryBlock& bytes, juce::int64 at)
{
    if (at + 4 > sizeOf (bytes))
        return 0;
    juce::int64 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | (juce::uint8) bytes[(size_t) (at + i)];
    return value;
}

bool isSampleSizeTheReadersDecode (unsigned int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Where the framework's WAV reader is in its walk over the chunks, in its own types.
struct WavChunkWalk
{
    bool isRF64 = false;
    juce::uint64 end = 0; // the walk goes on while its position is below this
    juce::int64 position = 12;
    juce::int64 rf64DataSize = 0; // stands for a "data" chunk's length only when positive
};

// An RF64 file's "ds64" chunk gives the RIFF and data sizes in place of their 32-bit fields; the reader takes
// them as signed. False when either claims less than nothing or more than the file holds: the reader would add
// them to its position past its type's range, or walk on to chunks behind a "data" it takes for their end.
// Without a "ds64", or with a short one, the reader walks no chunk at all.
bool readDs64 (const juce::MemoryBlock& bytes, WavChunkWalk& walk)
{
    walk.end = 0;
    const auto length = static_cast<juce::int64> (readLittleEndian (bytes, 16, 4));
    if (! isTag (bytes, 12, "ds64") || length < 28)
        return true;

    const auto riffSize = static_cast<juce::int64> (readLittleEndian (bytes, 20, 8));
    walk.rf64DataSize = static_cast<juce::int64> (readLittleEndian (bytes, 28, 8));
    const auto held = sizeOf (bytes) - 8;
    if (riffSize < 0 || riffSize > held || walk.rf64DataSize < 0 || walk.rf64DataSize > held)
        return false;

    walk.end = static_cast<juce::uint64> (riffSize) + 8;
    walk.position = 20 + length + (length & 1);
    return true;
}

// The end of the chunk at `at` as the reader computes it, its contents starting at `body`; nothing for an RF64
// "data" chunk whose size runs past the file's end.
std::optional<juce::int64> wavChunkEnd (const juce::MemoryBlock& bytes, const WavChunkWalk& walk, juce::int64 at,
                                        juce::int64 body)
{
    if (walk.isRF64 && walk.rf64DataSize > 0 && isTag (bytes, at, "data"))
    {
        if (walk.rf64DataSize > sizeOf (bytes) - body)
            return std::nullopt;
        return body + walk.rf64DataSize + (walk.rf64DataSize & 1);
    }

    const auto length = static_cast<juce::int64> (readLittleEndian (bytes, at + 4, 4));
    return body + length + (length & 1);
}
} // namespace

bool SafeAudioFileReader::hideMetadataChunks (juce::MemoryBlock& bytes)
{
    hideAiffMetadataChunks (bytes);
    return hideWavMetadataChunks (bytes);
}

void SafeAudioFileReader::hideAiffMetadataChunks (juce::MemoryBlock& bytes)
{
    if (! isTag (bytes, 0, "FORM") || ! (isTag (bytes, 8, "AIFF") || isTag (bytes, 8, "AIFC")))
        return;

    const auto end = readBigEndian32 (bytes, 4) + 8;
    for (juce::int64 position = 12; position < end && position + 8 <= sizeOf (bytes);)
    {
        // The reader parses these for metadata alone, and some of it reads past what the chunk holds.
        for (const auto* tag : { "MARK", "COMT", "INST", "basc", "cate" })
            if (isTag (bytes, position, tag))
                std::memcpy (static_cast<char*> (bytes.getData()) + position, "skip", 4);

        // As the reader moves on: to the chunk's end, rounded up to an even position.
        const auto chunkEnd = position + 8 + readBigEndian32 (bytes, position + 4);
        position = chunkEnd + (chunkEnd & 1);
    }
}

bool SafeAudioFileReader::hideWavMetadataChunks (juce::MemoryBlock& bytes)
{
    WavChunkWalk walk;
    walk.isRF64 = isTag (bytes, 0, "RF64");
    if ((! walk.isRF64 && ! isTag (bytes, 0, "RIFF")) || ! isTag (bytes, 8, "WAVE"))
        return true;

    walk.end = readLittleEndian (bytes, 4, 4) + 8;
    if (walk.isRF64 && ! readDs64 (bytes, walk))
        return false;

    while ((juce::uint64) walk.position < walk.end && walk.position < sizeOf (bytes))
    {
        const auto at = walk.position;
        // A header cut short by the file's end is read as far as it goes, as the reader's stream does.
        const auto body = std::min (at + 8, sizeOf (bytes));
        const auto chunkEnd = wavChunkEnd (bytes, walk, at, body);
        if (! chunkEnd)
            return false;

        // The reader names each channel past the layout's own by a number that runs out of its type's range.
        if (isTag (bytes, at, "fmt ") && readLittleEndian (bytes, at + 10, 2) > maxChannels)
            return false;

        // An unknown chunk of no bytes ends the reader's walk, so only chunks with contents are renamed.
        const bool isSound = isTag (bytes, at, "fmt ") || isTag (bytes, at, "data");
        if (! isSound && readLittleEndian (bytes, at + 4, 4) > 0)
            std::memcpy (static_cast<char*> (bytes.getData()) + at, "skip", 4);
        else if (! isChunkTheReaderKnows (bytes, at) && *chunkEnd <= body)
            break;

        // Every chunk ends past its header, so the walk always moves on; the stream stops at the file's end.
        jassert (*chunkEnd > at);
        walk.position = std::min (*chunkEnd, sizeOf (bytes));
    }

    return true;
}

std::unique_ptr<juce::AudioFormatReader> SafeAudioFileReader::open (const juce::File& file)
{
    ReadProblem::Kind problem;
    return open (file, problem);
}

std::unique_ptr<juce::AudioFormatReader> SafeAudioFileReader::open (const juce::File& file, ReadProblem::Kind& problem)
{
    problem = ReadProblem::Kind::notUsable;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
    {
        // A folder or a pipe says what it is rather than that its name is no audio file's.
        if (! UserFile::isRegularFile (file))
            problem = ReadProblem::ofFailedRead (file, (size_t) maxFileBytes);
        return nullptr;
    }

    juce::MemoryBlock bytes;
    if (! UserFile::readWhole (file, (size_t) maxFileBytes, bytes))
    {
        problem = ReadProblem::ofFailedRead (file, (size_t) maxFileBytes);
        return nullptr;
    }

    if (! hideMetadataChunks (bytes))
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader (
        format->createReaderFor (new juce::MemoryInputStream (std::move (bytes)), true));

    if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > maxChannels
        || ! isSampleSizeTheReadersDecode (reader->bitsPerSample))
        return nullptr;

    problem = ReadProblem::Kind::none;
    return reader;
}
