#include "PresetExport.h"

#include "Presets/PresetFile.h"
#include "Processor/UserFile.h"

namespace
{
const char* const userCategory = "USER";

void tally (UserFile::CopyResult copy, int& done, PresetExport::Result& result)
{
    switch (copy)
    {
        case UserFile::CopyResult::copied: ++done; break;
        case UserFile::CopyResult::unreadable: ++result.unreadable; break;
        case UserFile::CopyResult::unwritable: ++result.failed; break;
    }
}

UserFile::CopyResult copyPreset (const PresetExport::Copy& copy)
{
    return UserFile::copyWhole (copy.source, copy.target, PresetFile::maxDocumentBytes);
}
} // namespace

PresetExport::Plan PresetExport::plan (const std::vector<PresetEntry>& presets, const juce::File& folder)
{
    Plan result;

    for (const auto& entry : presets)
    {
        if (entry.category != userCategory || ! UserFile::isRegularFile (entry.file))
            continue;

        const Copy copy { entry.file, folder.getChildFile (entry.file.getFileName()) };
        juce::MemoryBlock bytes;

        if (! copy.target.exists())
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

    for (const auto& copy : plan.fresh)
        tally (copyPreset (copy), result.copied, result);

    if (! replaceDiffering)
        result.skipped = (int) plan.differing.size();
    else
        for (const auto& copy : plan.differing)
            tally (copyPreset (copy), result.replaced, result);

    return result;
}

juce::String PresetExport::describe (const Result& result)
{
    const auto text = "Exported " + juce::String (result.copied + result.replaced) + " user presets.";

    if (result.replaced == 0 && result.skipped == 0 && result.upToDate == 0 && result.unreadable == 0
        && result.failed == 0)
        return text;

    juce::StringArray parts;
    const std::pair<int, const char*> counts[] = { { result.copied, " copied" },
                                                   { result.replaced, " replaced" },
                                                   { result.skipped, " skipped (left as they were)" },
                                                   { result.upToDate, " already up to date" },
                                                   { result.unreadable, " could not be read" },
                                                   { result.failed, " could not be written" } };
    for (const auto& [count, what] : counts)
        if (count > 0)
            parts.add (juce::String (count) + what);

    return text + "\n" + parts.joinIntoString (", ") + ".";
}

bool PresetExport::wroteNothing (const Result& result)
{
    return result.copied + result.replaced == 0 && result.unreadable + result.failed > 0;
}
