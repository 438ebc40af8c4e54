/*
 * Lists one folder's direct entries through std::filesystem, keeping either folders or non-folders
 * whose names are valid UTF-8 and match a wildcard, then sorts them by full path ignoring case.
 * The error_code forms never throw: an error opening the folder gives an empty list, and an error
 * while stepping ends the listing with what was found so far. A default File also gives an empty
 * list.
 */
#include "SafeFolderListing.h"

#include "StrictUtf8.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{
void sortByPath (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
}
} // namespace

juce::Array<juce::File> SafeFolderListing::subfolders (const juce::File& folder)
{
    return list (folder, true, "*");
}

juce::Array<juce::File> SafeFolderListing::files (const juce::File& folder, const juce::String& wildcard)
{
    return list (folder, false, wildcard);
}

juce::Array<juce::File> SafeFolderListing::list (const juce::File& folder, bool wantFolders,
                                                 const juce::String& wildcard)
{
    juce::Array<juce::File> found;

    if (folder == juce::File())
        return found;

    const auto prefix = juce::File::addTrailingSeparator (folder.getFullPathName());
    std::error_code error;
    // On failure `error` is set, so the loop below never runs.
    std::filesystem::directory_iterator entries (std::filesystem::u8path (folder.getFullPathName().toStdString()), error);

    for (const std::filesystem::directory_iterator end; ! error && entries != end; entries.increment (error))
    {
        const auto name = entries->path().filename().u8string();

        // A name that is not strict UTF-8 is left out entirely rather than turned into a
        // juce::String.
        if (! StrictUtf8::isValid (name))
            continue;

        // status() follows links; a dangling one is no folder, which the framework's listing counts as a file.
        std::error_code statusError;
        // A failed status, as well as a dangling link, reads as no folder here.
        const auto isFolder = std::filesystem::is_directory (entries->status (statusError));
        const auto text = juce::String::fromUTF8 (name.data(), (int) name.size());

        // The match ignores case; subfolders() passes "*", so it keeps every folder.
        if (isFolder == wantFolders && text.matchesWildcard (wildcard, true))
            found.add (juce::File::createFileWithoutCheckingPath (prefix + text));
    }

    sortByPath (found);
    return found;
}
