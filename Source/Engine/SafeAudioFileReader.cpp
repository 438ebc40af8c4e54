#include "SafeAudioFileReader.h"

#include "Processor/UserFile.h"

#include <cstring>

namespace
{
bool isTag (const juce::MemoryBlock& bytes, juce::uint64 at, const char* tag)
{
    return at + 4 <= bytes.getSize() && std::memcmp (static_cast<const char*> (bytes.getData()) + at, tag, 4) == 0;
}

// Little-endian values as the framework's stream reads them: 0 when the bytes run out.
juce::uint64 readLittleEndian (const juce::MemoryBlock& bytes, juce::uint64 at, int numBytes)
{
    if (at + (juce::uint64) numBytes > bytes.getSize())
        return 0;

    juce::uint64 value = 0;
    for (int i = numBytes; --i >= 0;)
        value = (value << 8) | (juce::uint8) bytes[(size_t) at + (size_t) i];
    return value;
}

bool isChunkTheReaderKnows (const juce::MemoryBlock& bytes, juce::uint64 at)
{
    for (const auto* tag : { "fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" })
        if (isTag (bytes, at, tag))
            return true;
    return false;
}

juce::uint64 readBigEndian32 (const juce::MemoryBlock& bytes, juce::uint64 at)
{
    if (at + 4 > bytes.getSize())
        return 0;
    juce::uint64 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | (juce::uint8) bytes[(size_t) at + (size_t) i];
    return value;
}

bool isSampleSizeTheReadersDecode (unsigned int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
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
    for (juce::uint64 position = 12; position < end && position + 8 <= bytes.getSize();)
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
    const bool isRF64 = isTag (bytes, 0, "RF64");
    if ((! isRF64 && ! isTag (bytes, 0, "RIFF")) || ! isTag (bytes, 8, "WAVE"))
        return true;

    juce::uint64 end = readLittleEndian (bytes, 4, 4) + 8, position = 12, dataLength = 0;

    if (isRF64)
    {
        const auto length = readLittleEndian (bytes, 16, 4);
        if (! isTag (bytes, 12, "ds64") || length < 28)
            return true;

        end = readLittleEndian (bytes, 20, 8) + 8;
        dataLength = readLittleEndian (bytes, 28, 8);
        position = 20 + length + (length & 1);
    }

    while (position < end && position < bytes.getSize())
    {
        const auto length = readLittleEndian (bytes, position + 4, 4);
        auto chunkEnd = position + 8 + length + (length & 1);

        if (isRF64 && dataLength > 0 && isTag (bytes, position, "data"))
            chunkEnd = position + 8 + dataLength + (dataLength & 1);

        const bool isSound = isTag (bytes, position, "fmt ") || isTag (bytes, position, "data");

        // The reader names each channel past the layout's own by a number that runs out of its type's range.
        if (isTag (bytes, position, "fmt ") && readLittleEndian (bytes, position + 10, 2) > maxChannels)
            return false;

        // An unknown chunk of no bytes ends the reader's walk, so only chunks with contents are renamed.
        if (! isSound && length > 0)
            std::memcpy (static_cast<char*> (bytes.getData()) + position, "skip", 4);
        else if (! isChunkTheReaderKnows (bytes, position) && chunkEnd <= position + 8)
            break;

        position = chunkEnd;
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
