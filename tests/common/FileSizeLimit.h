#pragma once

#include <csignal>

#include <sys/resource.h>

// While it lives, no file of this process grows past `bytes`: a write beyond it is cut short or fails with EFBIG,
// as on a volume that fills, and without a signal that would end the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &saved);
        auto limited = saved;
        limited.rlim_cur = bytes;
        active = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool isActive() const { return active; }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
    bool active = false;
};
