#pragma once

#include <juce_core/juce_core.h>

// Lists the folders the plug-in scans or imports from (the user preset folder, a picked folder) without letting the
// framework read the names: its listing makes a string of every name it meets, and a name that is not strict UTF-8
// overruns that string's buffer (see StrictUtf8). Such names are passed over here before any string is made.
class SafeFolderListing
{
public:
    // The folder's immediate subfolders, hidden ones included and symbolic links followed, sorted by full path
    // ignoring case. Empty when the folder cannot be listed.
    static juce::Array<juce::File> subfolders (const juce::File& folder);

    // The folder's immediate entries that are not folders (hidden ones included, symbolic links followed) whose
    // names match the wildcard ignoring case, as the framework's listing matches one pattern; sorted as subfolders.
    // `passedOver` (when given) counts the entries left out for their names that would match the wildcard with
    // every byte past ASCII read as one character.
    static juce::Array<juce::File> files (const juce::File& folder, const juce::String& wildcard,
                                          int* passedOver = nullptr);

private:
    static juce::Array<juce::File> list (const juce::File& folder, bool wantFolders, const juce::String& wildcard,
                                         int* passedOver);
};
