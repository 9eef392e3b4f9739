#pragma once

#include <cstddef>

/** Counts, on the thread that made it and while it is alive, what a real-time thread must
    never do: heap calls (operator new and the C library's malloc, calloc, realloc,
    aligned_alloc, posix_memalign, memalign and free) and blocking lock calls
    (pthread_mutex_lock and the read-write locks). Try-locks and spin locks are not counted.

    The test binary replaces the C library's allocator entry points, forwarding to glibc's
    own, and wraps the lock calls at link time. Under a sanitizer, which owns the allocator,
    the sanitizer's allocation hooks count the heap calls instead. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    /** Heap calls and blocking locks made by this thread since construction. */
    std::size_t getCount() const noexcept;
    /** Allocations (new, malloc and the like, realloc) since construction. */
    std::size_t getAllocations() const noexcept;
    /** Frees of a non-null block since construction; realloc of a block counts here too. */
    std::size_t getFrees() const noexcept;
    /** Blocking lock calls since construction. */
    std::size_t getBlockingLocks() const noexcept;

private:
    std::size_t startAllocations, startFrees, startLocks;
};
