#pragma once

#include <juce_events/juce_events.h>
#include <atomic>

/** Carries work that the audio thread may not do (telling the host, change messages, value
    listeners) over to the message thread without posting a message per change.

    A client raises its flag with requestDeferredWork(), which is a lock-free atomic store;
    one process-wide message-thread timer looks at every client's flag a few times per frame
    and calls handleDeferredWork() for those that raised it. Many requests between two ticks
    give one call. While a window is on the screen, its display refresh looks instead, the timer
    stops, and the windows' poll (WindowMapWatcher) checks now and then that the refreshes still come.
*/
class DeferredNotifier
{
    class Hub;

public:
    /** True where work may run at once instead of being deferred: on the message thread, or
        when there is no message manager at all. Any thread; takes no lock. */
    static bool isOnMessageThreadOrHasNone() noexcept
    {
        // juce's isThisTheMessageThread takes a mutex; the audio thread asks this every block.
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm == nullptr || mm->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
    }

    /** An object with work for the message thread. Registers itself for its lifetime. */
    class Client
    {
    public:
        Client();
        virtual ~Client();

        /** Asks for handleDeferredWork on the message thread; any thread, lock-free, no allocation. */
        void requestDeferredWork() noexcept
        {
            // The client's flag first: a scan that sees the shared flag sees this one too.
            pending.store (true, std::memory_order_release);
            anyPending.store (true, std::memory_order_release);
        }

        /** Runs on the message thread after one or more requests. */
        virtual void handleDeferredWork() {}

    protected:
        /** Leaves the notifier; a derived destructor calls it first, so no work runs on a half-destroyed object. */
        void stopDeferredWork();

    private:
        friend class DeferredNotifier;
        friend class Hub;
        std::atomic<bool> pending { false };
        /** Where the hub keeps this client; the hub's lock guards it. */
        int hubIndex = -1;

        JUCE_DECLARE_NON_COPYABLE (Client)
    };

    /** Runs every pending client's work now; message thread only. True when any was pending. */
    static bool flushPending();

    /** Whether the message thread's timer of the notifier looks for work now, rather than a
        window's display refresh; message thread only. */
    static bool looksByItsOwnTimer();

    /** How often the message thread looks for work while work comes. */
    static constexpr int intervalMs = 10;
    /** How often it looks once none has come for idleAfterMs: a process at rest then wakes a
        third as often, and the first request after the rest waits at most this long. */
    static constexpr int idleIntervalMs = 30;
    static constexpr int idleAfterMs = 2000;
    /** How recent a window's display refresh must be for the hub to leave the looking to it;
        the windows' poll checks that the refreshes still come. */
    static constexpr int displayCheckMs = 100;

private:
    /** Raised with any client's flag: a tick with nothing pending reads one flag, not every
        client's (a project with many loops has thousands of parameters). */
    static inline std::atomic<bool> anyPending { false };
};
