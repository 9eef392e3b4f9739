#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while an instance is alive.
    The test binary replaces the global operator new to make this possible. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    /** Allocations made by this thread since construction. */
    std::size_t getCount() const noexcept;

private:
    std::size_t startCount;
};
