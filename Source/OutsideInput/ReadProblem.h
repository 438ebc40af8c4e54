#pragma once

#include <juce_core/juce_core.h>

// Why a file the user picked, or left in a folder the plug-in reads, could not be used: the editor's warnings
// say it in words. Reading stays UserFile's; this only tells its refusals apart afterwards.
class ReadProblem
{
public:
    enum class Kind
    {
        none,
        missing,
        notRegularFile, // a pipe, device, socket or folder
        tooLarge,
        unreadable,
        notUsable, // read, but not a document of the kind asked for (a damaged preset, a file that is no audio)
        tooShort   // audio too short to make a wavetable of
    };

    // Why UserFile::readWhole (file, maxBytes, ...) refused the file or failed to read it.
    static Kind ofFailedRead (const juce::File& file, size_t maxBytes);
};
