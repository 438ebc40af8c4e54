#include "UserFile.h"

#include <filesystem>
#include <system_error>

bool UserFile::isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    // status() follows links; the error_code form never throws.
    std::error_code error;
    const auto path = std::filesystem::u8path (file.getFullPathName().toStdString());
    return std::filesystem::is_regular_file (std::filesystem::status (path, error));
}

bool UserFile::readWhole (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (! isRegularFile (file) || file.getSize() > (juce::int64) maxBytes)
        return false;

    juce::FileInputStream input (file);

    // The size may change after the check above, so the read itself is bounded too.
    if (! input.openedOk() || input.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1) > maxBytes)
    {
        bytes.reset();
        return false;
    }

    return true;
}

bool UserFile::copyWhole (const juce::File& source, const juce::File& target)
{
    juce::TemporaryFile temporary (target);
    return source.copyFileTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}
