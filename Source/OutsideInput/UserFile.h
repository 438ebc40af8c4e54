#pragma once

#include <juce_core/juce_core.h>

// Access to files a user picked or left in a folder the plug-in scans, and the writing of files a user keeps.
// Opening a named pipe for reading waits for a writer, freezing the window, and a device or socket is no document
// either, yet the framework counts all of them as files: every read of such a file goes through here.
class UserFile
{
public:
    // The entry `name` inside `folder`, joined as it is. The framework's getChildFile reads a leading "~" as a home
    // folder (and "./", "../" as steps), so a preset named "~Lead" would land elsewhere. Empty for an empty folder
    // or name.
    static juce::File childOf (const juce::File& folder, const juce::String& name);

    // True only for a regular file, reached through any symbolic links; false for a pipe, device, socket,
    // folder, dangling link or missing path.
    static bool isRegularFile (const juce::File& file);

    // The whole file into `bytes`; false, with `bytes` emptied, when its path is not strict UTF-8 (see StrictUtf8),
    // it is not a regular file, is larger than maxBytes (also when it grows past that while being read) or cannot
    // be opened. What is read is checked after opening, so a file swapped for a pipe after a listing is refused
    // too, without waiting.
    static bool readWhole (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes);

    // True when `file` is a regular file holding exactly these bytes.
    static bool holds (const juce::File& file, const juce::MemoryBlock& bytes);

    // Writes the bytes to a new temporary file in the target's folder, checks that all of them reached it, and
    // only then renames it over `target`. False when anything fails, a folder standing at `target` (empty or not)
    // included; the target is then as it was and the temporary file is gone.
    static bool writeWhole (const juce::File& target, const void* data, size_t numBytes);

    enum class CopyResult
    {
        copied,
        unreadable, // the source: see readWhole
        unwritable  // the target: see writeWhole
    };

    // Reads `source` whole (at most maxBytes) and writes it to `target` through writeWhole.
    static CopyResult copyWhole (const juce::File& source, const juce::File& target, size_t maxBytes);

    // Temporary files are named prefix + 16 hex digits + suffix: hidden, of a fixed short length that fits
    // wherever the target's name fits, and never ending like a document a folder scan lists.
    static constexpr const char* temporaryPrefix = ".ostrel-";
    static constexpr const char* temporarySuffix = ".tmp";
};
