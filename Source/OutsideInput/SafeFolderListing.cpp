#include "SafeFolderListing.h"

#include "StrictUtf8.h"
#include "UserFile.h"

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

// A name that is not strict UTF-8 as plain ASCII, each byte past ASCII standing as '?': enough to tell whether it
// ends like the names a wildcard picks.
juce::String asciiStandIn (const std::string& name)
{
    std::string ascii (name);
    std::replace_if (ascii.begin(), ascii.end(), [] (char c) { return (unsigned char) c >= 0x80; }, '?');
    return juce::String (ascii.c_str());
}
} // namespace

juce::Array<juce::File> SafeFolderListing::subfolders (const juce::File& folder)
{
    return list (folder, true, "*", nullptr);
}

juce::Array<juce::File> SafeFolderListing::files (const juce::File& folder, const juce::String& wildcard,
                                                  int* passedOver)
{
    return list (folder, false, wildcard, passedOver);
}

juce::Array<juce::File> SafeFolderListing::list (const juce::File& folder, bool wantFolders,
                                                 const juce::String& wildcard, int* passedOver)
{
    juce::Array<juce::File> found;

    if (folder == juce::File())
        return found;

    std::error_code error;
    std::filesystem::directory_iterator entries (std::filesystem::u8path (folder.getFullPathName().toStdString()), error);

    for (const std::filesystem::directory_iterator end; ! error && entries != end; entries.increment (error))
    {
        const auto name = entries->path().filename().u8string();

        // status() follows links; a dangling one is no folder, which the framework's listing counts as a file.
        std::error_code statusError;
        const auto isFolder = std::filesystem::is_directory (entries->status (statusError));

        if (isFolder != wantFolders)
            continue;

        if (! StrictUtf8::isValid (name))
        {
            if (passedOver != nullptr && asciiStandIn (name).matchesWildcard (wildcard, true))
                ++*passedOver;

            continue;
        }

        const auto text = juce::String::fromUTF8 (name.data(), (int) name.size());

        if (text.matchesWildcard (wildcard, true))
            found.add (UserFile::childOf (folder, text));
    }

    sortByPath (found);
    return found;
}
