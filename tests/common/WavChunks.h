#pragma once

// WAV and RF64 files built chunk by chunk, for tests of what reaches the framework's reader.
#include <juce_core/juce_core.h>

#include <optional>

namespace wav_chunks
{
// A chunk as a WAV file holds it: its type, its length (the true one unless another is claimed), its contents and
// the pad byte after an odd length.
inline juce::MemoryBlock chunk (const char* type, const juce::MemoryBlock& contents,
                                std::optional<juce::uint32> claimedLength = std::nullopt)
{
    juce::MemoryOutputStream out;
    out.write (type, 4);
    out.writeInt (static_cast<int> (claimedLength.value_or (static_cast<juce::uint32> (contents.getSize()))));
    out << contents;
    if (contents.getSize() % 2 != 0)
        out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock chunk (const char* type, const juce::String& text,
                                std::optional<juce::uint32> claimedLength = std::nullopt)
{
    return chunk (type, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), claimedLength);
}

inline void writeFmtFields (juce::MemoryOutputStream& out, juce::uint16 format, juce::uint16 channels, juce::uint16 bits,
                            juce::uint32 rate)
{
    const auto frameBytes = static_cast<juce::uint32> (channels * bits / 8);
    out.writeShort (static_cast<short> (format));
    out.writeShort (static_cast<short> (channels));
    out.writeInt (static_cast<int> (rate));
    out.writeInt (static_cast<int> (rate * frameBytes));
    out.writeShort (static_cast<short> (frameBytes));
    out.writeShort (static_cast<short> (bits));
}

// A PCM "fmt " chunk.
inline juce::MemoryBlock fmt (juce::uint16 channels, juce::uint16 bits, juce::uint32 rate = 44100)
{
    juce::MemoryOutputStream out;
    writeFmtFields (out, 1, channels, bits, rate);
    return chunk ("fmt ", out.getMemoryBlock());
}

// A PCM "fmt " chunk of the extensible kind, with no speaker named: the framework's reader names each channel.
inline juce::MemoryBlock extensibleFmt (juce::uint16 channels, juce::uint16 bits)
{
    juce::MemoryOutputStream out;
    writeFmtFields (out, 0xfffe, channels, bits, 44100);
    out.writeShort (22);
    out.writeShort (static_cast<short> (bits));
    out.writeInt (0);
    const unsigned char pcm[] { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    out.write (pcm, sizeof (pcm));
    return chunk ("fmt ", out.getMemoryBlock());
}

// A RIFF WAV file of these chunks, its RIFF size the true one.
inline juce::MemoryBlock riff (const juce::MemoryBlock& chunks)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (4 + chunks.getSize()));
    out.write ("WAVE", 4);
    out << chunks;
    return out.getMemoryBlock();
}

// The sizes an RF64 file's "ds64" chunk gives where they are not the true ones.
struct Rf64Sizes
{
    std::optional<juce::uint64> riff, data;
};

constexpr juce::uint64 rf64Frames = 65;

// An RF64 file of rf64Frames 8-bit mono samples of one positive value, the odd data padded, then `after`.
inline juce::MemoryBlock rf64 (const juce::MemoryBlock& after = {}, Rf64Sizes claimed = {})
{
    juce::MemoryOutputStream chunks;
    chunks << fmt (1, 8);
    // A small file's data may give its true length in both places; past 4 GB this field is all ones.
    chunks.write ("data", 4);
    chunks.writeInt (static_cast<int> (rf64Frames));
    for (juce::uint64 i = 0; i < rf64Frames; ++i)
        chunks.writeByte (static_cast<char> (200));
    chunks.writeByte (0);
    chunks << after;

    constexpr juce::uint64 ds64Bytes = 8 + 28;
    const auto riffSize = 4 + ds64Bytes + chunks.getDataSize();
    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVEds64", 8);
    out.writeInt (28);
    out.writeInt64 (static_cast<juce::int64> (claimed.riff.value_or (riffSize)));
    out.writeInt64 (static_cast<juce::int64> (claimed.data.value_or (rf64Frames)));
    out.writeInt64 (static_cast<juce::int64> (rf64Frames));
    out.writeInt (0); // no table of further sizes
    out << chunks.getMemoryBlock();
    return out.getMemoryBlock();
}

inline juce::File writeRf64 (const juce::File& file, const juce::MemoryBlock& after = {}, Rf64Sizes claimed = {})
{
    const auto bytes = rf64 (after, claimed);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace wav_chunks
