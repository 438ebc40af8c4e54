/*
 * Replaces the C allocation functions, the global operator new and delete family and, on x86-64
 * glibc, the two mutex lock calls with versions that report to ScopedAllocationCounter and then
 * forward to glibc's own entry points. Each live counter puts itself at the head of a per-thread
 * chain linked through its previous pointer, and each report walks that chain so that nested
 * counters all see the event. The destructor restores the previous head, so counters must end in
 * the reverse order they began. Frees are forwarded without being counted, and sanitized builds
 * compile out all the replacements.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <new>

#include <pthread.h>

#include "SanitizedBuild.h"

#if ! defined(OSTREL_SANITIZED)
// glibc's own entry points, so the replacements below can forward without recursing.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

// The lock functions' own glibc entry points exist only as versioned symbols.
#if defined(__GLIBC__) && defined(__x86_64__)
 #define OSTREL_COUNT_LOCKS 1
extern "C"
{
// Bound by the .symver lines below to glibc's versioned lock symbols, so the replacements can
// reach the real lock without calling themselves.
int glibcMutexLock (pthread_mutex_t*);
int glibcMutexTrylock (pthread_mutex_t*);
}
__asm__ (".symver glibcMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver glibcMutexTrylock,__pthread_mutex_trylock@GLIBC_2.2.5");
#endif

namespace
{
// Counts first, maps a zero-byte request to one byte so the caller gets a non-null pointer, and
// throws std::bad_alloc when glibc returns null.
void* allocateOrThrow (std::size_t size)
{
    ScopedAllocationCounter::noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    ScopedAllocationCounter::noteAllocation();
    // The enum's value is the byte alignment: new of an alignas(64) type asks memalign for 64.
    if (void* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

#endif // ! OSTREL_SANITIZED

namespace
{
// Plain pointer, constant-initialised: reading it never allocates, even inside malloc.
thread_local ScopedAllocationCounter* activeCounter = nullptr;
} // namespace

// False under OSTREL_SANITIZED, where none of the replacements are compiled in.
bool ScopedAllocationCounter::isHooked() noexcept
{
#if defined(OSTREL_SANITIZED)
    return false;
#else
    return true;
#endif
}

// Saves the thread's current head, so a counter made inside another's lifetime is counted into
// alongside it.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept : previous (activeCounter)
{
    activeCounter = this;
}

// Destroying counters out of reverse construction order would leave the head pointing at a dead
// counter.
ScopedAllocationCounter::~ScopedAllocationCounter()
{
    activeCounter = previous;
}

void ScopedAllocationCounter::noteAllocation() noexcept
{
    // Walks from the innermost live counter outward: with two nested counters, one allocation adds
    // 1 to both.
    for (auto* counter = activeCounter; counter != nullptr; counter = counter->previous)
        ++counter->allocations;
}

void ScopedAllocationCounter::noteLock (const void* mutex) noexcept
{
    for (auto* counter = activeCounter; counter != nullptr; counter = counter->previous)
    {
        ++counter->locks;
        // The lock count grows on every call, but recordMutex keeps each mutex only once.
        counter->recordMutex (mutex);
    }
}

void ScopedAllocationCounter::noteSystemCall() noexcept
{
    for (auto* counter = activeCounter; counter != nullptr; counter = counter->previous)
        ++counter->systemCalls;
}

void ScopedAllocationCounter::recordMutex (const void* mutex) noexcept
{
    // Linear search over at most 64 entries; a repeat returns unchanged, and once 64 are held new
    // mutexes are dropped while locks keeps counting.
    for (size_t i = 0; i < numMutexes; ++i)
        if (mutexes[i] == mutex)
            return;
    if (numMutexes < mutexes.size())
        mutexes[numMutexes++] = mutex;
}

#if ! defined(OSTREL_SANITIZED)
//==============================================================================
extern "C"
{
void* malloc (std::size_t size)
{
    // Forwards unchanged, so null results and zero sizes behave as in glibc.
    ScopedAllocationCounter::noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    ScopedAllocationCounter::noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    // Counted as one allocation whether it grows, shrinks or starts from null.
    ScopedAllocationCounter::noteAllocation();
    return __libc_realloc (p, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    ScopedAllocationCounter::noteAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    ScopedAllocationCounter::noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    ScopedAllocationCounter::noteAllocation();
    // The allocation is already counted, so a rejected call still adds one. With 8-byte pointers,
    // alignment 24 is a multiple of 8 but 24 & 23 is 16, so it gets EINVAL.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign (alignment, size);
    // *result is written only on success.
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

void free (void* p)
{
    // Only acquisitions are counted, never frees.
    __libc_free (p);
}

#if defined(OSTREL_COUNT_LOCKS)
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // Counted before forwarding, so a lock that then blocks or fails, or a trylock that finds the
    // mutex busy, still counts once.
    ScopedAllocationCounter::noteLock (mutex);
    return glibcMutexLock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    ScopedAllocationCounter::noteLock (mutex);
    return glibcMutexTrylock (mutex);
}
#endif
}

//==============================================================================
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    ScopedAllocationCounter::noteAllocation();
    // Same zero-to-one mapping as the throwing forms, but failure returns null instead of
    // throwing.
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    ScopedAllocationCounter::noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

// Each delete form, sized and aligned ones included, ignores its extra arguments, because glibc
// frees memalign blocks the same way as malloc blocks.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
#endif // ! OSTREL_SANITIZED
