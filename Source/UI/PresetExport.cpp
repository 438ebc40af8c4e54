/*
 * Plans and carries out the copying of USER preset files into a chosen folder, then reports on it.
 * plan sorts each user preset into fresh copies, differing copies, up-to-date files or blocked
 * names without writing anything. run copies the fresh ones and, only when asked, the differing
 * ones, carrying the plan's counts into its Result, which describe and wroteNothing then read.
 */
#include "PresetExport.h"

#include "Presets/PresetFile.h"
#include "Presets/PresetFolder.h"
#include "Presets/PresetManager.h"
#include "OutsideInput/UserFile.h"

namespace
{
const char* const userCategory = "USER";

UserFile::CopyResult copyPreset (const PresetExport::Copy& copy)
{
    return UserFile::copyWhole (copy.source, copy.target, PresetFile::maxDocumentBytes);
}
} // namespace

PresetExport::Plan PresetExport::plan (const std::vector<PresetEntry>& presets, const juce::File& folder)
{
    Plan result;
    // Unreadable files in the user folder are counted here, so they still appear as failures in
    // the report.
    result.unreadable = PresetFolder::presetFiles (UserFile::childOf (PresetManager::getUserPresetFolder(), userCategory))
                            .unreadable;

    for (const auto& entry : presets)
    {
        // Only USER presets backed by a regular file are exported; others are passed over without
        // being counted.
        if (entry.category != userCategory || ! UserFile::isRegularFile (entry.file))
            continue;

        const Copy copy { entry.file, UserFile::childOf (folder, entry.file.getFileName()) };
        juce::MemoryBlock bytes;

        // Order matters: a folder under the preset's name blocks the copy, a missing target is
        // fresh, and an existing file is up to date only when the source reads and its bytes
        // match; a failed read or a mismatch makes it differing.
        if (copy.target.isDirectory())
            ++result.blocked;
        else if (! copy.target.exists())
            result.fresh.push_back (copy);
        else if (UserFile::readWhole (copy.source, PresetFile::maxDocumentBytes, bytes)
                 && UserFile::holds (copy.target, bytes))
            ++result.upToDate;
        else
            result.differing.push_back (copy);
    }

    return result;
}

PresetExport::Result PresetExport::run (const Plan& plan, bool replaceDiffering)
{
    Result result;
    result.upToDate = plan.upToDate;
    result.blocked = plan.blocked;
    result.failures.unreadable = plan.unreadable;

    for (const auto& copy : plan.fresh)
        result.failures.add (copyPreset (copy), result.copied);

    // Declined differing copies are counted as skipped and never attempted.
    if (! replaceDiffering)
        result.skipped = (int) plan.differing.size();
    else
        for (const auto& copy : plan.differing)
            result.failures.add (copyPreset (copy), result.replaced);

    return result;
}

juce::String PresetExport::describe (const Result& result)
{
    const auto text = "Exported " + juce::String (result.copied + result.replaced) + " user presets.";

    // When every preset was simply copied, the report is the one-line count alone.
    if (result.replaced == 0 && result.skipped == 0 && result.upToDate == 0 && result.blocked == 0
        && ! result.failures.anyFailed())
        return text;

    juce::StringArray parts;
    const std::pair<int, const char*> counts[] = { { result.copied, " copied" },
                                                   { result.replaced, " replaced" },
                                                   { result.skipped, " skipped (left as they were)" },
                                                   { result.upToDate, " already up to date" },
                                                   { result.blocked, " not copied (that name is a folder there)" } };
    for (const auto& [count, what] : counts)
        if (count > 0)
            parts.add (juce::String (count) + what);
    result.failures.addFailureParts (parts);

    return text + "\n" + parts.joinIntoString (", ") + ".";
}

bool PresetExport::wroteNothing (const Result& result)
{
    const auto done = result.copied + result.replaced;
    // Blocked names with nothing copied also count as writing nothing.
    return result.failures.nothingDone (done) || (done == 0 && result.blocked > 0);
}
