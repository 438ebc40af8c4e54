/*
 * Tells why a read failed by checking, in order, that the file exists, is regular and fits
 * maxBytes; any other failure counts as unreadable.
 */
#include "ReadProblem.h"

#include "UserFile.h"

ReadProblem::Kind ReadProblem::ofFailedRead (const juce::File& file, size_t maxBytes)
{
    if (! file.exists())
        return Kind::missing;

    if (! UserFile::isRegularFile (file))
        return Kind::notRegularFile;

    if (file.getSize() > (juce::int64) maxBytes)
        return Kind::tooLarge;

    return Kind::unreadable;
}
