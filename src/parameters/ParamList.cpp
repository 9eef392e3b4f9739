/*
 * Stores parameter pointers in 64-entry chunks allocated as needed, so growth never moves an entry
 * that a reader may be looking at. Appending takes the lock, fills the entry and then raises the
 * count; readers take the count first and look up entries below it without locking. An ownership
 * flag beside each pointer decides what clear deletes.
 */
#include "parameters/ParamList.h"
#include "parameters/ParameterReferencer.h"

ParamList::ParamList() = default;

ParamList::~ParamList()
{
    clear();
}

ParamList::Entry* ParamList::entryAt (int index) const noexcept
{
    // Index 70 is slot 6 of chunk 1.
    auto* chunk = chunks[(size_t) (index / chunkSize)].load (std::memory_order_acquire);
    return chunk != nullptr ? &(*chunk)[(size_t) (index % chunkSize)] : nullptr;
}

MidiParam* ParamList::add (MidiParam* param)
{
    const juce::ScopedLock sl (appendLock);

    if (param == nullptr)
        return nullptr;

    const int index = count.load();
    if (index >= capacity)
    {
        jassertfalse; // more parameters than any owner of this system makes
        // The caller has already given the parameter away, so a rejected one is deleted here and
        // must not be used afterwards.
        delete param;
        return nullptr;
    }

    auto& chunkSlot = chunks[(size_t) (index / chunkSize)];
    if (chunkSlot.load() == nullptr)
        chunkSlot.store (new Chunk(), std::memory_order_release);

    auto* entry = entryAt (index);
    entry->param.store (param, std::memory_order_relaxed);
    entry->owned.store (true, std::memory_order_relaxed);
    // Published last: a reader that sees the new count through size() also sees the entry written
    // before it, which lets the entry's own stores be relaxed.
    count.store (index + 1, std::memory_order_release);
    return param;
}

MidiParam* ParamList::operator[] (int index) const noexcept
{
    if (! juce::isPositiveAndBelow (index, size()))
        return nullptr;
    return getUnchecked (index);
}

MidiParam* ParamList::getUnchecked (int index) const noexcept
{
    return entryAt (index)->param.load (std::memory_order_relaxed);
}

int ParamList::indexOf (const MidiParam* param) const noexcept
{
    const int n = size();
    for (int i = 0; i < n; ++i)
        if (getUnchecked (i) == param)
            return i;
    return -1;
}

void ParamList::releaseOwnership (const MidiParam* param) noexcept
{
    const int index = indexOf (param);
    // The pointer stays reachable by index; clear later drops it without touching the object,
    // which may be gone by then.
    if (index >= 0)
        entryAt (index)->owned = false;
}

bool ParamList::owns (const MidiParam* param) const noexcept
{
    const int index = indexOf (param);
    return index >= 0 && entryAt (index)->owned.load();
}

void ParamList::clear()
{
    juce::Array<MidiParam*> toDelete;
    juce::Array<Chunk*> chunksToDelete;
    {
        const juce::ScopedLock sl (appendLock);

        // Walking down from the last entry puts toDelete in deletion order, newest first.
        for (int i = count.load(); --i >= 0;)
        {
            auto* entry = entryAt (i);
            auto* param = entry->param.exchange (nullptr);
            if (entry->owned.exchange (false))
                toDelete.add (param);
        }

        count.store (0, std::memory_order_release);

        for (auto& chunk : chunks)
            if (auto* c = chunk.exchange (nullptr))
                chunksToDelete.add (c);
    }

    // Deleted outside the lock: a parameter's destructor may wait for the message thread's
    // notifier, whose work may append to this list.
    for (auto* param : toDelete)
        delete param;
    for (auto* chunk : chunksToDelete)
        delete chunk;
}
