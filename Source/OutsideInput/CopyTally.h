#pragma once

#include "UserFile.h"

// How the copies of one export or import ended that were not made, for the message the user reads: sources that
// could not be read (gone, damaged, too large, not a regular file) apart from targets that could not be written.
class CopyTally
{
public:
    // Counts one copy; `done` counts the ones that were made.
    void add (UserFile::CopyResult result, int& done);

    // "2 could not be read", "1 could not be written": one part for each kind that happened, for a message's list.
    void addFailureParts (juce::StringArray& parts) const;

    bool anyFailed() const { return unreadable + unwritable > 0; }

    // True when copies were tried and none was made: the message is then a warning.
    bool nothingDone (int done) const { return done == 0 && anyFailed(); }

    int unreadable = 0;
    int unwritable = 0;
};
