#include "engine/PlayerList.h"
#include "engine/SamplePlayer.h"

PlayerList::PlayerList() = default;

PlayerList::~PlayerList()
{
    // Players go from the last to the first, each out of the list before it is deleted.
    setSpare (nullptr).reset();
    while (size() > 0)
        remove (size() - 1).reset();
}

int PlayerList::size() const noexcept
{
    return counts[(size_t) current.load()];
}

SamplePlayer* PlayerList::operator[] (int index) const noexcept
{
    const juce::ScopedLock sl (lock);
    return owned[index];
}

int PlayerList::indexOf (const SamplePlayer* player) const noexcept
{
    const juce::ScopedLock sl (lock);
    return owned.indexOf (player);
}

SamplePlayer* PlayerList::add (std::unique_ptr<SamplePlayer> player)
{
    const juce::ScopedLock sl (lock);
    if (player == nullptr || owned.size() >= maxPlayers)
        return nullptr;
    auto* added = owned.add (player.release());
    publish();
    return added;
}

std::unique_ptr<SamplePlayer> PlayerList::remove (int index)
{
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (index, owned.size()))
        return {};
    std::unique_ptr<SamplePlayer> taken (owned.removeAndReturn (index));
    publish();
    return taken;
}

std::unique_ptr<SamplePlayer> PlayerList::setSpare (std::unique_ptr<SamplePlayer> player)
{
    const juce::ScopedLock sl (lock);
    // Claimed for the change: no block claims the spare going out, which it could still use
    // after the publish's wait, and both read as running, which an unclaimed spare's silence allows.
    spareClaimed = true;
    std::swap (spare, player);
    publish();
    spareClaimed = false;
    return player;
}

SamplePlayer* PlayerList::getSpare() const noexcept
{
    const juce::ScopedLock sl (lock);
    return spare.get();
}

SamplePlayer* PlayerList::claimSpare() noexcept
{
    SamplePlayer* claimed = nullptr;
    whileReading ([&] {
        const int s = current.load();
        auto* candidate = spares[(size_t) s];
        if (candidate != nullptr && counts[(size_t) s] < maxPlayers && ! spareClaimed.exchange (true))
            claimed = candidate;
    });
    return claimed;
}

SamplePlayer* PlayerList::adoptClaimedSpare()
{
    const juce::ScopedLock sl (lock);
    if (spare == nullptr || ! spareClaimed.load() || owned.size() >= maxPlayers)
        return nullptr;
    // The claimed spare runs after the listed players, and so it does as their last: no block
    // sees it twice or misses it, whichever snapshot it reads.
    auto* adopted = owned.add (spare.release());
    publish();
    // Only now: a block still on the last snapshot, where it is the spare, runs it as claimed.
    spareClaimed = false;
    return adopted;
}

void PlayerList::publish()
{
    const int next = 1 - current.load();
    auto& snapshot = snapshots[(size_t) next];
    for (int i = 0; i < owned.size(); ++i)
        snapshot[(size_t) i] = owned.getUnchecked (i);
    counts[(size_t) next] = owned.size();
    spares[(size_t) next] = spare.get();
    current.store (next);
    waitForReaders();
}

void PlayerList::waitForReaders() const
{
    // A block that began before the publish may still be walking the old snapshot. Blocks
    // are short and readers never wait for us, so the count falls to 0 within one.
    while (readers.load() != 0)
        juce::Thread::yield();
}
