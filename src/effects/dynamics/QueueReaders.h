#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

/** How many views read an effect's display queues right now. Each view holds a Reader for as
    long as it reads; the audio thread asks once per block and feeds the queues only while
    someone watches, so an effect nobody looks at (an embedded one always) spends nothing on
    them. A view that attaches sees points from the audio thread's next block on. */
class QueueReaders
{
public:
    /** Counts one view for its lifetime; a null count counts nothing. Message thread. */
    class Reader
    {
    public:
        explicit Reader (QueueReaders* toJoin) noexcept : readers (toJoin)
        {
            if (readers != nullptr)
                readers->count.fetch_add (1, std::memory_order_relaxed);
        }
        ~Reader()
        {
            if (readers != nullptr)
                readers->count.fetch_sub (1, std::memory_order_relaxed);
        }

    private:
        QueueReaders* readers;
        JUCE_DECLARE_NON_COPYABLE (Reader)
    };

    /** A Reader of an effect that keeps its count in a member named queueReaders. */
    template <typename Effect>
    class ReaderOf : public Reader
    {
    public:
        explicit ReaderOf (Effect* effect) noexcept : Reader (effect != nullptr ? &effect->queueReaders : nullptr) {}
    };

    /** Whether any view reads now. Audio thread, once per block. */
    bool anyone() const noexcept { return count.load (std::memory_order_relaxed) > 0; }

private:
    std::atomic<int> count { 0 };
};
