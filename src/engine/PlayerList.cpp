#include "engine/PlayerList.h"
#include "engine/SamplePlayer.h"

PlayerList::PlayerList() = default;

PlayerList::~PlayerList()
{
    // Players go from the last to the first, each out of the list before it is deleted.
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

void PlayerList::publish()
{
    const int next = 1 - current.load();
    auto& snapshot = snapshots[(size_t) next];
    for (int i = 0; i < owned.size(); ++i)
        snapshot[(size_t) i] = owned.getUnchecked (i);
    counts[(size_t) next] = owned.size();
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
