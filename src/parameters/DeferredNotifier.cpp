#include "parameters/DeferredNotifier.h"

namespace
{
class DeferredNotifierHub : private juce::Timer,
                            public juce::DeletedAtShutdown
{
public:
    ~DeferredNotifierHub() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    void add (DeferredNotifier::Client* client)
    {
        const juce::ScopedLock sl (lock);
        clients.add (client);

        if (! isTimerRunning() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            startTimer (DeferredNotifier::intervalMs);
    }

    void remove (DeferredNotifier::Client* client)
    {
        const juce::ScopedLock sl (lock);
        clients.removeFirstMatchingValue (client);
    }

    template <typename Fn>
    void forEachPending (Fn&& fn)
    {
        const juce::ScopedLock sl (lock);

        // By index, re-checking the size: work may create or delete clients (the lock is re-entrant).
        for (int i = 0; i < clients.size(); ++i)
        {
            auto* client = clients.getUnchecked (i);
            if (fn (*client))
                client->handleDeferredWork();
        }
    }

    JUCE_DECLARE_SINGLETON (DeferredNotifierHub, true)

private:
    void timerCallback() override { DeferredNotifier::flushPending(); }

    juce::CriticalSection lock;
    juce::Array<DeferredNotifier::Client*> clients;
};

JUCE_IMPLEMENT_SINGLETON (DeferredNotifierHub)
} // namespace

DeferredNotifier::Client::Client()
{
    if (auto* hub = DeferredNotifierHub::getInstance())
        hub->add (this);
}

DeferredNotifier::Client::~Client()
{
    stopDeferredWork();
}

void DeferredNotifier::Client::stopDeferredWork()
{
    if (auto* hub = DeferredNotifierHub::getInstanceWithoutCreating())
        hub->remove (this);
}

void DeferredNotifier::flushPending()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* hub = DeferredNotifierHub::getInstanceWithoutCreating())
        hub->forEachPending ([] (Client& c) {
            // A plain load first: most clients have nothing to do, and a load leaves their cache line clean.
            return c.pending.load (std::memory_order_acquire) && c.pending.exchange (false, std::memory_order_acq_rel);
        });
}
