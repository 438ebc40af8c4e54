#include "PresetFolder.h"

#include "PresetFile.h"
#include "OutsideInput/SafeFolderListing.h"
#include "OutsideInput/UserFile.h"

// Lists the folder's preset-named entries, then drops any that are not regular files, adding them
// to the unreadable count the listing began.
PresetFolder::Listing PresetFolder::presetFiles (const juce::File& folder)
{
    Listing listing;
    listing.files = SafeFolderListing::files (folder, PresetFile::wildcard, &listing.unreadable);
    listing.unreadable += listing.files.removeIf ([] (const juce::File& file) { return ! UserFile::isRegularFile (file); });
    return listing;
}
