#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe where a user could leave one, and a symbolic link to it. Opening a pipe for reading waits for a
// writer, so a reader that opens one hangs: `blocksReader` runs an action with a watchdog that, after a grace
// time, opens the pipe as a writer until the action returns. A reader that opened it then gets an empty read
// and the test fails instead of hanging the run.
class PipeFile
{
public:
    explicit PipeFile (const juce::File& where) : file (where)
    {
        file.getParentDirectory().createDirectory();
        created = ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;
    }

    ~PipeFile()
    {
        for (const auto& link : links)
            link.deleteFile();
        file.deleteFile();
    }

    bool isReady() const { return created; }

    // A symbolic link to the pipe, removed with it.
    juce::File linkAt (const juce::File& where)
    {
        where.getParentDirectory().createDirectory();
        file.createSymbolicLink (where, true);
        links.add (where);
        return where;
    }

    // True when the action opened the pipe and had to be released by the watchdog.
    template <typename Action>
    bool blocksReader (Action&& action) const
    {
        std::atomic<bool> finished { false };
        std::atomic<bool> released { false };
        std::thread watchdog ([this, &finished, &released] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);
            while (! finished)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
                if (std::chrono::steady_clock::now() < deadline)
                    continue;
                // Succeeds only while a reader holds the pipe open.
                const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                {
                    released = true;
                    ::close (fd);
                }
            }
        });

        std::forward<Action> (action)();
        finished = true;
        watchdog.join();
        return released;
    }

    const juce::File file;

private:
    bool created = false;
    juce::Array<juce::File> links;
};
