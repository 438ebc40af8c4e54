#pragma once

#include <juce_core/juce_core.h>

// Access to files a user picked or left in a folder the plug-in scans. Opening a named pipe for reading waits for
// a writer, freezing the window, and a device or socket is no document either, yet the framework counts all of
// them as files: every read of such a file asks here first.
class UserFile
{
public:
    // True only for a regular file, reached through any symbolic links; false for a pipe, device, socket,
    // folder, dangling link or missing path.
    static bool isRegularFile (const juce::File& file);

    // The whole file into `bytes`; false, with `bytes` emptied, when it is not a regular file, is larger than
    // maxBytes (also when it grows past that while being read) or cannot be opened.
    static bool readWhole (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes);

    // Copies `source` to `target` through a temporary sibling, so that a target is only ever replaced by a
    // complete copy and a failed copy leaves nothing behind.
    static bool copyWhole (const juce::File& source, const juce::File& target);
};
