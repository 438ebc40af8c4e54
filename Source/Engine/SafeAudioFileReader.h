#pragma once

#include "OutsideInput/ReadProblem.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Opens a WAV or AIFF file chosen by the user for the framework's readers, refusing what they cannot finish: the stock
// readers spin forever on a frame larger than their buffer and divide by zero on a sample size they do not decode (the
// patched ones do neither; this stays the first door). Metadata chunks are worse: a WAV's XML ones go to the
// framework's XML parser, which can hang or recurse without bound, others allocate whatever length they claim, and some
// of an AIFF's are read past their end. The import needs none of that metadata, so those chunks are hidden from the
// reader.
class SafeAudioFileReader
{
public:
    // Real files hold a few channels of 8 to 32-bit samples; far more is a damaged header.
    static constexpr unsigned int maxChannels = 64;
    // The file is read whole into memory first; a wavetable source is seconds, not an album.
    static constexpr juce::int64 maxFileBytes = 64 << 20;

    // A reader over a private copy of the file, or null for a missing, too large or unreadable file, anything
    // but a regular file, one the extension names no basic format for, or a header outside what real files hold.
    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file);
    // The same, telling why in `problem` when it returns null: what the read refused, or notUsable for a file read
    // that no reader here takes.
    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, ReadProblem::Kind& problem);

private:
    // Renames the metadata chunks the framework's readers would parse, so that they skip them; the chunks are
    // walked exactly as those readers walk them. A WAV keeps only "fmt " and "data"; an AIFF loses its marker,
    // comment, instrument and loop-description chunks. False for a WAV whose header claims more channels than
    // maxChannels, or an RF64 whose "ds64" sizes claim more than the file holds, refused before the reader sees it.
    static bool hideMetadataChunks (juce::MemoryBlock& bytes);
    static bool hideWavMetadataChunks (juce::MemoryBlock& bytes);
    static void hideAiffMetadataChunks (juce::MemoryBlock& bytes);
};
