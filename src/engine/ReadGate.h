#pragma once

#include <atomic>

/** Tells the one writer of a queue whether anybody still reads it. Readers mark each read; the
    writer feeds the queue for a number of samples after it sees a mark. A queue nobody reads
    fills up and then drops whatever is written to it, so until a reader comes back the writer
    can leave it alone, and saves touching the queue's memory every block. Given a number of
    samples that fills the queue, a returning reader finds what it would have found had the
    writer never stopped. Never waits, never allocates. */
class ReadGate
{
public:
    /** Reader, any thread. */
    void markRead() noexcept { marked.store (true, std::memory_order_relaxed); }

    /** Writer, once per block: true while the newest mark it has seen is within horizon samples. */
    bool open (int numSamples, int horizon) noexcept
    {
        // A mark made between the load and the store is lost, but this block has just reopened
        // the gate for a whole horizon, and a reader that still reads marks again.
        if (marked.load (std::memory_order_relaxed))
        {
            marked.store (false, std::memory_order_relaxed);
            remaining = horizon;
        }
        if (remaining <= 0)
            return false;
        remaining -= numSamples;
        return true;
    }

private:
    std::atomic<bool> marked { false };
    int remaining = 0;
};
