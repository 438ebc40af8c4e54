// Replaces, in the test binary, the libc entry points through which a thread blocks, wakes another or talks to
// the system, so that ScopedAllocationCounter counts them on the thread it watches. Each forwards to libc.
#include "AllocationCounter.h"
#include "SanitizedBuild.h"

#if ! defined(OSTREL_SANITIZED) && defined(__GLIBC__)
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/epoll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>

namespace
{
// libc's own definition, looked up on first use. Constant-initialised, so a hook called by another file's
// start-up code finds its name; every lookup is also made at start-up (below), before any counting.
class RealFunction
{
public:
    constexpr explicit RealFunction (const char* symbolName) noexcept : name (symbolName) {}

    template <typename Function>
    Function get() noexcept
    {
        // Casts the resolved address to the caller's function pointer type, which the caller takes
        // from libc's own declaration.
        return reinterpret_cast<Function> (resolve());
    }

    // RTLD_NEXT finds the next definition of the name after this binary in lookup order, libc's
    // rather than the hook itself. Two threads that both see null may both look up, but they store
    // the same address; a failed lookup stores null, so the next call looks again.
    void* resolve() noexcept
    {
        void* found = address.load (std::memory_order_acquire);
        if (found == nullptr)
        {
            found = dlsym (RTLD_NEXT, name);
            address.store (found, std::memory_order_release);
        }
        return found;
    }

private:
    const char* name;
    std::atomic<void*> address { nullptr };
};

// Counts the call first, then calls the real function with the arguments, passed on by value, and
// returns its result unchanged.
template <typename Function, typename... Args>
auto forward (RealFunction& real, Args... args)
{
    ScopedAllocationCounter::noteSystemCall();
    return real.get<Function>() (args...);
}

// One entry for each hooked function; each string must be the exact libc symbol name.
RealFunction realRead { "read" }, realWrite { "write" }, realPoll { "poll" }, realPpoll { "ppoll" },
    realSelect { "select" }, realEpollWait { "epoll_wait" }, realSyscall { "syscall" }, realSemPost { "sem_post" },
    realSemWait { "sem_wait" }, realSemTimedwait { "sem_timedwait" }, realCondSignal { "pthread_cond_signal" },
    realCondBroadcast { "pthread_cond_broadcast" }, realCondWait { "pthread_cond_wait" },
    realCondTimedwait { "pthread_cond_timedwait" }, realNanosleep { "nanosleep" },
    realClockNanosleep { "clock_nanosleep" }, realUsleep { "usleep" }, realSchedYield { "sched_yield" },
    realSend { "send" }, realSendmsg { "sendmsg" }, realRecv { "recv" }, realRecvmsg { "recvmsg" };

// Runs during static initialisation, so no lookup is left to happen while a counter watches a
// thread. A RealFunction left out of this list is looked up on its first call instead.
[[maybe_unused]] const bool allResolved = [] {
    for (auto* real : { &realRead, &realWrite, &realPoll, &realPpoll, &realSelect, &realEpollWait, &realSyscall,
                        &realSemPost, &realSemWait, &realSemTimedwait, &realCondSignal, &realCondBroadcast,
                        &realCondWait, &realCondTimedwait, &realNanosleep, &realClockNanosleep, &realUsleep,
                        &realSchedYield, &realSend, &realSendmsg, &realRecv, &realRecvmsg })
        real->resolve();
    // The value only forces the lambda to run; nothing reads it.
    return true;
}();
} // namespace

// Definitions in the executable come ahead of libc's in dynamic symbol lookup, so calls that the
// dynamic linker binds to these names arrive here. Where the libc header declares a function
// noexcept, its definition here repeats that, since a redeclaration must agree.
extern "C"
{
// Every file descriptor counts alike: files, pipes and sockets.
ssize_t read (int fd, void* buffer, size_t size) { return forward<decltype (&read)> (realRead, fd, buffer, size); }
ssize_t write (int fd, const void* buffer, size_t size) { return forward<decltype (&write)> (realWrite, fd, buffer, size); }
int poll (pollfd* fds, nfds_t count, int timeout) { return forward<decltype (&poll)> (realPoll, fds, count, timeout); }
int ppoll (pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask)
{
    return forward<decltype (&ppoll)> (realPpoll, fds, count, timeout, mask);
}
int select (int count, fd_set* in, fd_set* out, fd_set* errors, timeval* timeout)
{
    return forward<decltype (&select)> (realSelect, count, in, out, errors, timeout);
}
int epoll_wait (int epoll, epoll_event* events, int count, int timeout)
{
    return forward<decltype (&epoll_wait)> (realEpollWait, epoll, events, count, timeout);
}

// Six arguments are as many as any system call takes; the ones a call does not use are ignored by the kernel.
long syscall (long number, ...) noexcept
{
    va_list list;
    va_start (list, number);
    long args[6];
    for (auto& arg : args)
        arg = va_arg (list, long);
    va_end (list);
    using Syscall = long (*) (long, long, long, long, long, long, long);
    // The number and all six values are handed on in order, each as a long.
    return forward<Syscall> (realSyscall, number, args[0], args[1], args[2], args[3], args[4], args[5]);
}

// sem_post and the condition signals count on the thread that wakes another; the waits count on
// the thread that blocks.
int sem_post (sem_t* semaphore) noexcept { return forward<decltype (&sem_post)> (realSemPost, semaphore); }
int sem_wait (sem_t* semaphore) { return forward<decltype (&sem_wait)> (realSemWait, semaphore); }
int sem_timedwait (sem_t* semaphore, const timespec* deadline)
{
    return forward<decltype (&sem_timedwait)> (realSemTimedwait, semaphore, deadline);
}
int pthread_cond_signal (pthread_cond_t* condition) noexcept
{
    return forward<decltype (&pthread_cond_signal)> (realCondSignal, condition);
}
int pthread_cond_broadcast (pthread_cond_t* condition) noexcept
{
    return forward<decltype (&pthread_cond_broadcast)> (realCondBroadcast, condition);
}
int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    return forward<decltype (&pthread_cond_wait)> (realCondWait, condition, mutex);
}
int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* deadline)
{
    return forward<decltype (&pthread_cond_timedwait)> (realCondTimedwait, condition, mutex, deadline);
}
// The sleeps and sched_yield give up the processor, so each counts as a system call on the watched
// thread.
int nanosleep (const timespec* duration, timespec* remaining)
{
    return forward<decltype (&nanosleep)> (realNanosleep, duration, remaining);
}
int clock_nanosleep (clockid_t clock, int flags, const timespec* duration, timespec* remaining)
{
    return forward<decltype (&clock_nanosleep)> (realClockNanosleep, clock, flags, duration, remaining);
}
int usleep (useconds_t microseconds) { return forward<decltype (&usleep)> (realUsleep, microseconds); }
int sched_yield() noexcept { return forward<decltype (&sched_yield)> (realSchedYield); }
// send and recv are separate symbols from write and read, so each pair is hooked on its own.
ssize_t send (int socket, const void* buffer, size_t size, int flags)
{
    return forward<decltype (&send)> (realSend, socket, buffer, size, flags);
}
ssize_t sendmsg (int socket, const msghdr* message, int flags)
{
    return forward<decltype (&sendmsg)> (realSendmsg, socket, message, flags);
}
ssize_t recv (int socket, void* buffer, size_t size, int flags)
{
    return forward<decltype (&recv)> (realRecv, socket, buffer, size, flags);
}
ssize_t recvmsg (int socket, msghdr* message, int flags)
{
    return forward<decltype (&recvmsg)> (realRecvmsg, socket, message, flags);
}
}
#endif
