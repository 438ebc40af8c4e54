#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A small tmpfs mounted on a folder for as long as it lives, where the process may mount one (root in a
// container usually may); `whyNot` says why not otherwise, for the test's skip message. fill() takes all its
// free space, so that writing data fails there while empty files can still be made, as on a full stick.
class SmallVolume
{
public:
    SmallVolume (const juce::File& where, size_t bytes) : folder (where)
    {
        folder.createDirectory();
        const auto options = "size=" + juce::String ((juce::int64) bytes) + ",mode=0755";
        mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.toRawUTF8())
               == 0;
        if (! mounted)
            whyNot = "cannot mount a tmpfs on " + folder.getFullPathName() + ": " + juce::String (std::strerror (errno));
    }

    ~SmallVolume()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool isMounted() const { return mounted; }

    // True when the volume is then full: not one more byte of data fits.
    bool fill() const
    {
        const auto fd = ::open (folder.getChildFile ("filler").getFullPathName().toRawUTF8(),
                                O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;

        std::vector<char> block (4096, 'f');
        while (::write (fd, block.data(), block.size()) > 0)
        {
        }
        while (::write (fd, block.data(), 1) > 0)
        {
        }
        const auto full = errno == ENOSPC;
        ::close (fd);
        return full;
    }

    const juce::File folder;
    juce::String whyNot;

    SmallVolume (const SmallVolume&) = delete;
    SmallVolume& operator= (const SmallVolume&) = delete;

private:
    bool mounted = false;
};
