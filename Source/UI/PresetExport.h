#pragma once

#include "Presets/PresetEntry.h"
#include "OutsideInput/CopyTally.h"

#include <juce_core/juce_core.h>

#include <vector>

// Copies the user presets of the category "USER" into a folder the user chose, as a backup. A file of the same
// name already there with the same bytes is up to date; one that differs is replaced or kept as the user answers,
// so an export never silently leaves a stale backup and never replaces one without asking.
class PresetExport
{
public:
    struct Copy
    {
        juce::File source;
        juce::File target;
    };

    struct Plan
    {
        std::vector<Copy> fresh;     // no file of that name in the folder yet
        std::vector<Copy> differing; // a file of that name that differs
        int upToDate = 0;
        int blocked = 0;    // a folder of that name in the folder: nothing can replace it
        int unreadable = 0; // USER entries named like presets that are no regular file or have no strict UTF-8 name
    };

    struct Result
    {
        int copied = 0;
        int replaced = 0;
        int skipped = 0;
        int upToDate = 0;
        int blocked = 0;
        CopyTally failures;
    };

    // What exporting these entries into the folder would do; only "USER" entries whose file is a regular file. The
    // entries of the user folder's "USER" that no listing takes are counted, so none is left behind unsaid.
    static Plan plan (const std::vector<PresetEntry>& presets, const juce::File& folder);

    // Copies the fresh files, and the differing ones too when `replaceDiffering` is set, each through
    // UserFile::copyWhole, so a failed copy leaves the earlier backup as it was.
    static Result run (const Plan& plan, bool replaceDiffering);

    // "Exported N user presets.", with a second line of what else happened when anything did.
    static juce::String describe (const Result& result);

    // True when copies were tried and none of them was written: the message is then a warning.
    static bool wroteNothing (const Result& result);
};
