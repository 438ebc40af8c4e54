#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Opens a WAV or AIFF file chosen by the user for the framework's readers, refusing what they cannot finish:
// a header whose frame is larger than the readers' buffer makes them spin forever reading nothing, and a sample
// size they do not decode divides by zero. A WAV's metadata chunks are worse: the XML ones go to the framework's
// XML parser, which can hang or recurse without bound, and others allocate whatever length they claim. The
// import needs none of that metadata, so those chunks are hidden from the reader.
class SafeAudioFileReader
{
public:
    // Real files hold a few channels of 8 to 32-bit samples; far more is a damaged header.
    static constexpr unsigned int maxChannels = 64;
    // The file is read whole into memory first; a wavetable source is seconds, not an album.
    static constexpr juce::int64 maxFileBytes = 64 << 20;

    // A reader over a private copy of the file, or null for a missing, too large or unreadable file, one the
    // extension names no basic format for, or a header outside what real files hold.
    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file);

private:
    // Renames every chunk but "fmt " and "data" that the framework's WAV reader would read, so that it skips
    // them; the chunks are walked exactly as that reader walks them.
    static void hideMetadataChunks (juce::MemoryBlock& bytes);
};
