/*
 * Sorts copy outcomes: successes go to the caller's counter, and each failure goes to its own kind
 * for the user's message.
 */
#include "CopyTally.h"

void CopyTally::add (UserFile::CopyResult result, int& done)
{
    switch (result)
    {
        case UserFile::CopyResult::copied: ++done; break;
        case UserFile::CopyResult::unreadable: ++unreadable; break;
        case UserFile::CopyResult::unwritable: ++unwritable; break;
    }
}

void CopyTally::addFailureParts (juce::StringArray& parts) const
{
    // A kind with no failures adds no part, so the list may stay empty.
    if (unreadable > 0)
        parts.add (juce::String (unreadable) + " could not be read");

    if (unwritable > 0)
        parts.add (juce::String (unwritable) + " could not be written");
}
