#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Counts the heap allocations (global operator new and the malloc family), mutex locks and blocking or waking
// system calls (read, write, poll, futex through syscall, semaphores, condition variables, sleeps) made by the
// calling thread while an instance is alive, and keeps the first distinct mutexes it locked. AllocationCounter.cpp
// replaces those functions in the test binary to do the counting; other threads are never counted.
//
//     ScopedAllocationCounter counter;
//     engine.process (buffer);
//     EXPECT_EQ (counter.getAllocations(), 0);
class ScopedAllocationCounter
{
public:
    static constexpr size_t maxRecordedMutexes = 64;

    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    // False where the hooks are left out (sanitizer builds bring their own allocator).
    static bool isHooked() noexcept;

    std::int64_t getAllocations() const noexcept { return allocations; }
    std::int64_t getLocks() const noexcept { return locks; }
    std::int64_t getSystemCalls() const noexcept { return systemCalls; }

    // The distinct mutexes locked, in the order first locked; past maxRecordedMutexes the rest go uncounted here.
    size_t getNumMutexes() const noexcept { return numMutexes; }
    const void* getMutex (size_t index) const noexcept { return mutexes[index]; }

    // Called by the replaced functions.
    static void noteAllocation() noexcept;
    static void noteLock (const void* mutex) noexcept;
    static void noteSystemCall() noexcept;

private:
    void recordMutex (const void* mutex) noexcept;

    std::int64_t allocations = 0;
    std::int64_t locks = 0;
    std::int64_t systemCalls = 0;
    std::array<const void*, maxRecordedMutexes> mutexes {};
    size_t numMutexes = 0;
    ScopedAllocationCounter* previous = nullptr;
};
