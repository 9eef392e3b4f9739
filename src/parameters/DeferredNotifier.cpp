#include "parameters/DeferredNotifier.h"

class DeferredNotifier::Hub : private juce::Timer,
                              public juce::DeletedAtShutdown
{
public:
    ~Hub() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    void add (DeferredNotifier::Client* client)
    {
        const juce::ScopedLock sl (lock);
        client->hubIndex = clients.size();
        clients.add (client);

        if (! isTimerRunning() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            startTimer (DeferredNotifier::intervalMs);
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

    // Re-creatable: a host that scans a plug-in shuts JUCE down inside it and starts it again
    // for the real instance, whose parameters still need their notifications.
    JUCE_DECLARE_SINGLETON (Hub, false)

private:
    void timerCallback() override
    {
        if (DeferredNotifier::flushPending())
        {
            quietMs = 0;
            if (getTimerInterval() != DeferredNotifier::intervalMs)
                startTimer (DeferredNotifier::intervalMs);
        }
        else if (quietMs < DeferredNotifier::idleAfterMs)
        {
            quietMs += getTimerInterval();
            if (quietMs >= DeferredNotifier::idleAfterMs)
                startTimer (DeferredNotifier::idleIntervalMs);
        }
    }

    int quietMs = 0;

    juce::CriticalSection lock;
    juce::Array<DeferredNotifier::Client*> clients;
    bool scanning = false;
};

JUCE_IMPLEMENT_SINGLETON (DeferredNotifier::Hub)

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
