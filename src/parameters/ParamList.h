#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <memory>

class MidiParam;

/** The append-only list of parameters behind a parameter array.

    Entries live in fixed chunks that never move, and the count is published after the entry
    is written, so the audio thread can walk the list without a lock while the message thread
    appends placeholders. Appends are serialised. The list deletes the parameters it owns;
    ownership of an entry can be handed over (to a processor's parameter tree) while the
    entry stays in the list.
*/
class ParamList
{
public:
    ParamList();
    ~ParamList();

    /** Appends a parameter and takes ownership of it; returns it (null when the list is full). */
    MidiParam* add (MidiParam* param);
    /** Number of entries; any thread. */
    int size() const noexcept { return count.load (std::memory_order_acquire); }
    /** Entry i, or null outside 0..size-1; any thread, no lock. */
    MidiParam* operator[] (int index) const noexcept;
    /** Entry i; i must lie in 0..size-1. */
    MidiParam* getUnchecked (int index) const noexcept;
    /** Index of the parameter, or -1. */
    int indexOf (const MidiParam* param) const noexcept;
    /** True when the list contains the parameter. */
    bool contains (const MidiParam* param) const noexcept { return indexOf (param) >= 0; }
    /** Stops owning an entry without removing it, for a new owner that will delete it. */
    void releaseOwnership (const MidiParam* param) noexcept;
    /** True while the list will delete the entry itself. */
    bool owns (const MidiParam* param) const noexcept;
    /** Deletes every owned entry, last first, and empties the list. Not while the audio thread walks it. */
    void clear();

    /** Iteration support. */
    struct Iterator
    {
        const ParamList* list;
        int index;
        MidiParam* operator*() const noexcept { return list->getUnchecked (index); }
        Iterator& operator++() noexcept { ++index; return *this; }
        bool operator!= (const Iterator& other) const noexcept { return index != other.index; }
    };
    /** First entry. */
    Iterator begin() const noexcept { return { this, 0 }; }
    /** Past the last entry present when called. */
    Iterator end() const noexcept { return { this, size() }; }

    static constexpr int chunkSize = 64;
    static constexpr int maxChunks = 256;
    static constexpr int capacity = chunkSize * maxChunks;

private:
    struct Entry
    {
        std::atomic<MidiParam*> param { nullptr };
        std::atomic<bool> owned { false };
    };
    using Chunk = std::array<Entry, chunkSize>;

    Entry* entryAt (int index) const noexcept;

    std::array<std::atomic<Chunk*>, maxChunks> chunks {};
    std::atomic<int> count { 0 };
    juce::CriticalSection appendLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamList)
};
