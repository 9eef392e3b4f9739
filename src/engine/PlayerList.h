#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

class SamplePlayer;

/** The looper's loop players, in pad order. It owns them; writers (message and load-save
    threads) change the list under its lock, and the audio thread walks a published snapshot
    of it without any lock.

    Why no thread frees what another still runs: a change writes the snapshot the audio thread
    is not reading, publishes it, and then waits until any block that may have read the old
    one has ended. Only then is a removed player handed back for deletion, or the old snapshot
    reused. */
class PlayerList
{
public:
    /** More than a scene can hold, so adding by hand has room beyond a full scene. */
    static constexpr int maxPlayers = 128;

    PlayerList();
    ~PlayerList();

    /** Players now. Any thread. */
    int size() const noexcept;
    /** The player at a position, or null. Writers; others hold getLock() across the use. */
    SamplePlayer* operator[] (int index) const noexcept;
    /** The position of a player, or -1. */
    int indexOf (const SamplePlayer* player) const noexcept;

    /** Appends a player; false (and the player deleted) when the list is full. Writers. */
    SamplePlayer* add (std::unique_ptr<SamplePlayer> player);
    /** Takes a player out once no block still runs it; the caller deletes it. Writers. */
    std::unique_ptr<SamplePlayer> remove (int index);

    /** Makes `player` the spare: a player kept ready beside the list, so that the audio thread
        can start a take in it at once. The one it replaces, if any, is handed back once no
        block runs it. Writers. */
    std::unique_ptr<SamplePlayer> setSpare (std::unique_ptr<SamplePlayer> player);
    /** The spare, claimed by the audio thread or not, or null. Writers. */
    SamplePlayer* getSpare() const noexcept;
    /** Claims the spare for a take; null when there is none or it was claimed already. From
        the claim on, blocks run it after the listed players. Audio thread. */
    SamplePlayer* claimSpare() noexcept;
    /** Appends a claimed spare to the list, in its place after the others, and returns it;
        null when the spare is unclaimed or the list is full. Writers. */
    SamplePlayer* adoptClaimedSpare();

    /** Guards the list for writers; never taken by the audio thread. */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    /** Calls fn for every player of the published snapshot, in order, without a lock: the
        audio thread's way, and the host's per-block calls'. Any thread. */
    template <typename Fn>
    void forEachPlayer (Fn&& fn) noexcept
    {
        // The count goes up before the snapshot is read: a writer that publishes after this
        // either sees it or is seen here.
        readers.fetch_add (1);
        const int s = current.load();
        const auto& snapshot = snapshots[(size_t) s];
        for (int i = 0; i < counts[(size_t) s]; ++i)
            fn (*snapshot[(size_t) i]);
        if (auto* claimed = spares[(size_t) s]; claimed != nullptr && spareClaimed.load())
            fn (*claimed);
        readers.fetch_sub (1);
    }

    /** Runs fn while no writer can delete a player of the published snapshot, the spare
        included: a pointer the audio thread keeps to one of them stays valid inside. Any thread. */
    template <typename Fn>
    void whileReading (Fn&& fn) noexcept
    {
        readers.fetch_add (1);
        fn();
        readers.fetch_sub (1);
    }

private:
    void publish();
    void waitForReaders() const;

    juce::CriticalSection lock;
    juce::OwnedArray<SamplePlayer> owned;
    std::array<std::array<SamplePlayer*, maxPlayers>, 2> snapshots {};
    std::array<int, 2> counts {};
    std::unique_ptr<SamplePlayer> spare;
    std::array<SamplePlayer*, 2> spares {};
    std::atomic<bool> spareClaimed { false };
    std::atomic<int> current { 0 };
    std::atomic<int> readers { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayerList)
};
