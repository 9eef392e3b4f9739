/*
 * Runs small actions under a ScopedAllocationCounter and checks which of its three figures move.
 * The first test walks a table of heap and lock calls, each with the kinds it must raise. The
 * second makes a second thread allocate and lock while this thread's counter is alive, and expects
 * zero.
 */
#include "AllocationCounter.h"
#include <juce_core/juce_core.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

// The counter is what proves the audio thread clean, so it must see the C library and locks,
// not only operator new.
TEST (AllocationCounter, SeesTheCLibraryAndBlockingLocksButNotTryLocks)
{
    struct Case
    {
        const char* what;
        std::function<void()> run;
        bool allocates, frees, locks;
    };

    juce::HeapBlock<float> block;
    std::mutex mutex;
    juce::CriticalSection section;
    juce::SpinLock spin;
    juce::Array<int> array;
    // Seen from outside, so an optimising build keeps the pair it could otherwise drop.
    static int* volatile sink = nullptr;

    // The order matters: the three HeapBlock cases share one block. It starts empty, so malloc has
    // no old block to free; realloc then moves a live one, and counts as both, and free needs what
    // realloc left.
    const Case cases[] = {
        { "HeapBlock malloc", [&] { block.malloc (1000); }, true, false, false },
        { "HeapBlock realloc", [&] { block.realloc (100000); }, true, true, false },
        { "HeapBlock free", [&] { block.free(); }, false, true, false },
        { "juce::Array growth", [&] { array.add (1); }, true, false, false },
        { "new and delete", [&] { sink = new int (3); delete sink; }, true, true, false },
        { "std::mutex lock", [&] { mutex.lock(); mutex.unlock(); }, false, false, true },
        { "CriticalSection enter", [&] { section.enter(); section.exit(); }, false, false, true },
        { "std::mutex try_lock", [&] { if (mutex.try_lock()) mutex.unlock(); }, false, false, false },
        { "CriticalSection tryEnter", [&] { if (section.tryEnter()) section.exit(); }, false, false, false },
        { "SpinLock", [&] { const juce::SpinLock::ScopedLockType sl (spin); }, false, false, false },
    };

    for (const auto& c : cases)
    {
        // Copied out so that the counter is gone before the expectations run: ALLOC_TRAP stops
        // only while a counter lives, so it cannot fire on their own heap use.
        std::size_t allocations = 0, frees = 0, locks = 0, total = 0;
        {
            ScopedAllocationCounter counter;
            c.run();
            allocations = counter.getAllocations();
            frees = counter.getFrees();
            locks = counter.getBlockingLocks();
            total = counter.getCount();
        }
        EXPECT_EQ (allocations > 0, c.allocates) << c.what;
        EXPECT_EQ (frees > 0, c.frees) << c.what;
        EXPECT_EQ (locks > 0, c.locks) << c.what;
        EXPECT_EQ (total, allocations + frees + locks) << c.what;
    }
}

TEST (AllocationCounter, CountsOnlyItsOwnThread)
{
    std::atomic<int> stage { 0 };
    // Started before the counter exists, because creating a thread allocates on this one.
    std::thread other ([&] {
        while (stage.load() == 0)
            std::this_thread::yield();
        juce::HeapBlock<char> b (4096);
        std::mutex m;
        const std::lock_guard<std::mutex> lg (m);
        // Set while b and lg still live: the allocation and the lock surely fall within the
        // counter's life, the free perhaps not.
        stage = 2;
    });

    std::size_t count = 0;
    {
        ScopedAllocationCounter counter;
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
        count = counter.getCount();
    }
    EXPECT_EQ (count, 0u);
    other.join();
}
