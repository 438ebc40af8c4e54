#pragma once

#include <juce_core/juce_core.h>

// The preset files of one folder, as the user folder scan, an import and an export meet them.
class PresetFolder
{
public:
    struct Listing
    {
        juce::Array<juce::File> files; // regular files, sorted by full path ignoring case
        int unreadable = 0;            // other entries named like presets
    };

    // The folder's "*.rqpreset" entries that are regular files. Pipes, devices and sockets named like presets are
    // left out (opening one would block), and so are dangling links and names that are not strict UTF-8: those are
    // counted as unreadable, folders are not. Temporary files (UserFile::writeWhole) never end in the preset
    // extension, so one being written or left by a crash is passed over, and left alone.
    static Listing presetFiles (const juce::File& folder);
};
