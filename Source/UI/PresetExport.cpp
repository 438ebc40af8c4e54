#include "PresetExport.h"

#include "Processor/UserFile.h"

namespace
{
const char* const userCategory = "USER";
} // namespace

PresetExport::Plan PresetExport::plan (const std::vector<PresetEntry>& presets, const juce::File& folder)
{
    Plan result;

    for (const auto& entry : presets)
    {
        if (entry.category != userCategory || ! UserFile::isRegularFile (entry.file))
            continue;

        const Copy copy { entry.file, folder.getChildFile (entry.file.getFileName()) };

        if (! copy.target.exists())
            result.fresh.push_back (copy);
        else if (UserFile::isRegularFile (copy.target) && copy.target.hasIdenticalContentTo (copy.source))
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
        ++(UserFile::copyWhole (copy.source, copy.target) ? result.copied : result.failed);

    if (! replaceDiffering)
        result.skipped = (int) plan.differing.size();
    else
        for (const auto& copy : plan.differing)
            ++(UserFile::copyWhole (copy.source, copy.target) ? result.replaced : result.failed);

    return result;
}

juce::String PresetExport::describe (const Result& result)
{
    const auto text = "Exported " + juce::String (result.copied + result.replaced) + " user presets.";

    if (result.replaced == 0 && result.skipped == 0 && result.upToDate == 0 && result.failed == 0)
        return text;

    juce::StringArray parts;
    const std::pair<int, const char*> counts[] = { { result.copied, " copied" },
                                                   { result.replaced, " replaced" },
                                                   { result.skipped, " skipped (left as they were)" },
                                                   { result.upToDate, " already up to date" },
                                                   { result.failed, " could not be written" } };
    for (const auto& [count, what] : counts)
        if (count > 0)
            parts.add (juce::String (count) + what);

    return text + "\n" + parts.joinIntoString (", ") + ".";
}
