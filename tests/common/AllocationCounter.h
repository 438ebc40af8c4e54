#pragma once

#include <cstdint>

// Counts the heap allocations (global operator new and the malloc family) and mutex locks
// made by the calling thread while an instance is alive. AllocationCounter.cpp replaces the
// global allocators of the test binary to do the counting; other threads are never counted.
//
//     ScopedAllocationCounter counter;
//     engine.process (buffer);
//     EXPECT_EQ (counter.getAllocations(), 0);
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    // False where the hooks are left out (sanitizer builds bring their own allocator).
    static bool isHooked() noexcept;

    std::int64_t getAllocations() const noexcept { return allocations; }
    std::int64_t getLocks() const noexcept { return locks; }

    // Called by the replaced allocators and lock functions.
    static void noteAllocation() noexcept;
    static void noteLock() noexcept;

private:
    std::int64_t allocations = 0;
    std::int64_t locks = 0;
    ScopedAllocationCounter* previous = nullptr;
};
