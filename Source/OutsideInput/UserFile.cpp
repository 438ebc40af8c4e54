#include "UserFile.h"

#include "StrictUtf8.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstdio>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
constexpr int temporaryNameAttempts = 16;

#if ! JUCE_WINDOWS
// Reads what `fd` refers to when it is a regular file of at most maxBytes; the file may change size while it is
// read, so the read is bounded by maxBytes too.
bool readRegularFile (int fd, size_t maxBytes, juce::MemoryBlock& bytes)
{
    struct stat info {};

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0
        || (juce::uint64) info.st_size > (juce::uint64) maxBytes)
        return false;

    // One byte more than the listed size shows a file that grew.
    bytes.setSize ((size_t) info.st_size + 1);
    size_t used = 0;

    for (;;)
    {
        if (used == bytes.getSize())
        {
            if (used > maxBytes)
                return false;

            bytes.setSize (juce::jmin (maxBytes + 1, used * 2));
        }

        const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + used, bytes.getSize() - used);

        if (got == 0)
            break;

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        used += (size_t) got;
    }

    bytes.setSize (used);
    return true;
}
#endif

bool readInto (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
#if JUCE_WINDOWS
    // Pipes and devices have no path inside a folder here, so a file cannot turn into one between the check
    // and the open.
    if (! UserFile::isRegularFile (file) || file.getSize() > (juce::int64) maxBytes)
        return false;

    juce::FileInputStream input (file);
    return input.openedOk() && input.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1) <= maxBytes;
#else
    // Opening without waiting, then checking what was opened, leaves no moment in which the path could be
    // swapped for a pipe: a pipe opened this way returns at once and is refused.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return false;

    const auto ok = readRegularFile (fd, maxBytes, bytes);
    ::close (fd);
    return ok;
#endif
}

// A path the framework's file browser made from a name that is not strict UTF-8 holds that name's raw bytes: such
// a file is not read, so that nothing named from it (an imported copy) is written under that name.
bool hasStrictUtf8Path (const juce::File& file)
{
    return StrictUtf8::isValid (std::string_view (file.getFullPathName().toRawUTF8()));
}

// A new, empty file in the folder that no other writer uses, or an empty file when none can be made.
juce::File createTemporaryIn (const juce::File& folder)
{
    juce::Random random;

    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt)
    {
        const auto name = UserFile::temporaryPrefix
                        + juce::String::toHexString ((juce::uint64) random.nextInt64()).paddedLeft ('0', 16)
                        + UserFile::temporarySuffix;
        const auto candidate = UserFile::childOf (folder, name);

#if JUCE_WINDOWS
        if (! candidate.exists() && candidate.create().wasOk())
            return candidate;
#else
        // Exclusive creation: two writers never share a temporary file.
        const auto fd = ::open (candidate.getFullPathName().toRawUTF8(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (fd >= 0)
        {
            ::close (fd);
            return candidate;
        }

        if (errno != EEXIST)
            break;
#endif
    }

    return {};
}

// Renames within one folder, and never anything else. The framework's move falls back to deleting the target and
// copying when the rename fails, which would delete an empty folder standing where the file goes.
// A link to a folder counts as the folder.
bool renameOver (const juce::File& temporary, const juce::File& target)
{
    if (target.isDirectory())
        return false;

#if JUCE_WINDOWS
    return temporary.replaceFileIn (target);
#else
    // Onto a folder made meanwhile this fails (EISDIR); onto a file it replaces it in one step.
    return ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
#endif
}

// A short write or a full volume may not show in the stream's status, so the size on disk is checked as well.
bool writeAll (const juce::File& file, const void* data, size_t numBytes)
{
    {
        juce::FileOutputStream output (file);

        if (! output.openedOk() || output.getPosition() != 0)
            return false;

        const auto written = numBytes == 0 || output.write (data, numBytes);
        output.flush();

        if (! written || output.getStatus().failed())
            return false;
    }

    return file.getSize() == (juce::int64) numBytes;
}
} // namespace

juce::File UserFile::childOf (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty())
        return {};

    return juce::File::createFileWithoutCheckingPath (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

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

    if (file == juce::File() || ! hasStrictUtf8Path (file) || ! readInto (file, maxBytes, bytes))
    {
        bytes.reset();
        return false;
    }

    return true;
}

bool UserFile::holds (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock held;
    return readWhole (file, bytes.getSize(), held) && held == bytes;
}

bool UserFile::writeWhole (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File())
        return false;

    const auto temporary = createTemporaryIn (target.getParentDirectory());

    if (temporary == juce::File())
        return false;

    if (writeAll (temporary, data, numBytes) && renameOver (temporary, target))
        return true;

    temporary.deleteFile();
    return false;
}

UserFile::CopyResult UserFile::copyWhole (const juce::File& source, const juce::File& target, size_t maxBytes)
{
    juce::MemoryBlock bytes;

    if (! readWhole (source, maxBytes, bytes))
        return CopyResult::unreadable;

    return writeWhole (target, bytes.getData(), bytes.getSize()) ? CopyResult::copied : CopyResult::unwritable;
}
