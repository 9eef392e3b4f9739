#include "parameters/DeferredNotifier.h"
#include "platform/DisplayRefreshThrottle.h"
#include "platform/WindowMapWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DeferredNotifier::Hub : private juce::Timer,
                              private juce::AsyncUpdater,
                              private juce::ComponentPeer::VBlankListener,
                              private WindowMapWatcher::Listener,
                              public juce::DeletedAtShutdown
{
public:
    ~Hub() override
    {
        stopTimer();
        cancelPendingUpdate();
        WindowMapWatcher::removeListener (this);
        if (juce::ComponentPeer::isValidPeer (display))
            display->removeVBlankListener (this);
        clearSingletonInstance();
    }

    void add (DeferredNotifier::Client* client)
    {
        const juce::ScopedLock sl (lock);
        client->hubIndex = clients.size();
        clients.add (client);

        // Started once; from then on only the message thread starts and stops it (a client may
        // join from any thread, while the display refresh does the looking and the timer rests).
        if (! started && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        {
            started = true;
            startTimer (DeferredNotifier::intervalMs);
        }
    }

    void remove (DeferredNotifier::Client* client)
    {
        const juce::ScopedLock sl (lock);
        const int index = client->hubIndex;
        if (index < 0 || index >= clients.size() || clients.getUnchecked (index) != client)
            return;

        // The last client takes the free place: closing a project removes thousands of
        // parameters, and a search per removal made that quadratic.
        auto* last = clients.getLast();
        clients.setUnchecked (index, last);
        last->hubIndex = index;
        clients.removeLast();
        client->hubIndex = -1;
        // A scan running now may have passed the place the last client moved to.
        if (scanning)
            anyPending.store (true, std::memory_order_release);
    }

    template <typename Fn>
    void forEachPending (Fn&& fn)
    {
        const juce::ScopedLock sl (lock);
        const juce::ScopedValueSetter<bool> inScan (scanning, true);

        // By index, re-checking the size: work may create or delete clients (the lock is re-entrant).
        for (int i = 0; i < clients.size(); ++i)
        {
            auto* client = clients.getUnchecked (i);
            if (fn (*client))
                client->handleDeferredWork();
        }
    }

    bool ticksOnItsOwn() const { return isTimerRunning(); }

    // Re-creatable: a host that scans a plug-in shuts JUCE down inside it and starts it again
    // for the real instance, whose parameters still need their notifications.
    JUCE_DECLARE_SINGLETON (Hub, false)

private:
    void timerCallback() override
    {
        const bool flushed = DeferredNotifier::flushPending();
        if (flushed)
            quietMs = 0;
        else if (quietMs < DeferredNotifier::idleAfterMs)
            quietMs += getTimerInterval();

        if (followsDisplay())
        {
            // Each timer of its own costs the process wakes of juce's timer thread and of the
            // message thread; the windows' poll, which runs anyway, checks the refresh instead.
            stopTimer();
            WindowMapWatcher::addListener (this);
            return;
        }
        const int interval = quietMs >= DeferredNotifier::idleAfterMs ? DeferredNotifier::idleIntervalMs : DeferredNotifier::intervalMs;
        if (getTimerInterval() != interval)
            startTimer (interval);
    }

    /** A window closed takes its refresh with it, and the poll forgets it: the timer looks again. */
    void windowsPolled() override
    {
        if (isTimerRunning() || followsDisplay())
            return;
        WindowMapWatcher::removeListener (this);
        quietMs = 0;
        startTimer (DeferredNotifier::intervalMs);
    }

    /** Whether a window's display refresh looks for work now; if none has come lately (its window
        closed, or none was there), listens to the refresh of a window on the screen now, if any. */
    bool followsDisplay()
    {
        if (juce::ComponentPeer::isValidPeer (display)
            && juce::Time::getApproximateMillisecondCounter() - lastRefreshMs < (juce::uint32) DeferredNotifier::displayCheckMs / 2)
            return true;
        if (juce::ComponentPeer::isValidPeer (display))
            display->removeVBlankListener (this);
        display = lastingPeer();
        if (display != nullptr)
            display->addVBlankListener (this);
        return false;
    }

    /** A window that stays, where there is one: a menu's or a tooltip's comes and goes. */
    static juce::ComponentPeer* lastingPeer()
    {
        juce::ComponentPeer* any = nullptr;
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        {
            auto* peer = juce::ComponentPeer::getPeer (i);
            if ((peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
                return peer;
            any = any != nullptr ? any : peer;
        }
        return any;
    }

    // The display refreshes anyway while a window is on the screen: looking then costs no wake
    // of the message thread of its own.
    void onVBlank() override
    {
        lastRefreshMs = juce::Time::getApproximateMillisecondCounter();
        // In a message of its own: the work may close the very window whose refresh this is.
        if (DeferredNotifier::anyPending.load (std::memory_order_acquire))
            triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        if (DeferredNotifier::flushPending())
            quietMs = 0;
    }

    int quietMs = 0;
    /** The window whose display refresh the hub listens to; it may have gone since. */
    juce::ComponentPeer* display = nullptr;
    juce::uint32 lastRefreshMs = 0;

    juce::CriticalSection lock;
    juce::Array<DeferredNotifier::Client*> clients;
    bool scanning = false;
    /** Guarded by the lock. */
    bool started = false;
};

JUCE_IMPLEMENT_SINGLETON (DeferredNotifier::Hub)

// The hub leaves the looking to a refresh it heard within half the check: a window nobody sees
// refreshes slower, and still often enough for that.
static_assert (1000.0 / DisplayRefreshThrottle::unseenRefreshHz < DeferredNotifier::displayCheckMs / 2.0);

DeferredNotifier::Client::Client()
{
    if (auto* hub = Hub::getInstance())
        hub->add (this);
}

DeferredNotifier::Client::~Client()
{
    stopDeferredWork();
}

void DeferredNotifier::Client::stopDeferredWork()
{
    if (auto* hub = Hub::getInstanceWithoutCreating())
        hub->remove (this);
}

bool DeferredNotifier::looksByItsOwnTimer()
{
    auto* hub = Hub::getInstanceWithoutCreating();
    return hub != nullptr && hub->ticksOnItsOwn();
}

bool DeferredNotifier::flushPending()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Taken down before the scan: a request made during it raises the flag for the next one.
    if (! anyPending.exchange (false, std::memory_order_acq_rel))
        return false;

    if (auto* hub = Hub::getInstanceWithoutCreating())
        hub->forEachPending ([] (Client& c) {
            // A plain load first: most clients have nothing to do, and a load leaves their cache line clean.
            return c.pending.load (std::memory_order_acquire) && c.pending.exchange (false, std::memory_order_acq_rel);
        });
    return true;
}
