#include "effects/time/BarBufferExchange.h"

BarBufferExchange::BarBufferExchange (Factory makeSet) : factory (std::move (makeSet)) {}

BarBufferExchange::~BarBufferExchange() { stopDeferredWork(); }

void BarBufferExchange::prepare (int barLength)
{
    wantedLength = juce::jmax (1, barLength);
    offer (factory (wantedLength.load()));
    active = offered.load();
    releaseUnused();
}

BarBufferSet* BarBufferExchange::acquire() noexcept
{
    // Publishing the pointer before checking it again means the message thread either sees it
    // as active, or we see its newer offer and switch: it never frees a set we then read.
    auto* set = offered.load();
    // Already published, and published before any later offer: the set stays alive, so the
    // fenced store need not be made again each block.
    if (active.load (std::memory_order_relaxed) == set)
        return set;
    for (;;)
    {
        active.store (set);
        auto* again = offered.load();
        if (again == set)
            return set;
        set = again;
    }
}

void BarBufferExchange::request (int barLength) noexcept
{
    barLength = juce::jmax (1, barLength);
    if (wantedLength.exchange (barLength) != barLength)
        requestDeferredWork();
}

void BarBufferExchange::serviceRequests()
{
    const int wanted = wantedLength.load();
    auto* current = offered.load();
    if (current == nullptr || current->barLength != wanted)
        offer (factory (wanted));
    releaseUnused();
}

void BarBufferExchange::offer (BarBufferSet::Ptr set)
{
    if (set == nullptr)
        return;
    held.push_back (set);
    offered.store (set.get());
}

void BarBufferExchange::releaseUnused()
{
    auto* inUse = active.load();
    auto* current = offered.load();
    held.erase (std::remove_if (held.begin(), held.end(), [&] (const BarBufferSet::Ptr& s) { return s.get() != inUse && s.get() != current; }),
                held.end());
    // The audio thread may still be on an older set: look again on a later tick.
    if (inUse != current)
        requestDeferredWork();
}
