#include "parameters/ParamList.h"
#include "parameters/ParameterReferencer.h"

ParamList::ParamList() = default;

ParamList::~ParamList()
{
    clear();
}

ParamList::Entry* ParamList::entryAt (int index) const noexcept
{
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
        delete param;
        return nullptr;
    }

    auto& chunkSlot = chunks[(size_t) (index / chunkSize)];
    if (chunkSlot.load() == nullptr)
        chunkSlot.store (new Chunk(), std::memory_order_release);

    auto* entry = entryAt (index);
    entry->param.store (param, std::memory_order_relaxed);
    entry->owned.store (true, std::memory_order_relaxed);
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
    const juce::ScopedLock sl (appendLock);

    for (int i = count.load(); --i >= 0;)
    {
        auto* entry = entryAt (i);
        auto* param = entry->param.exchange (nullptr);
        const bool owned = entry->owned.exchange (false);
        count.store (i, std::memory_order_release);

        if (owned)
            delete param;
    }

    for (auto& chunk : chunks)
        delete chunk.exchange (nullptr);
}
