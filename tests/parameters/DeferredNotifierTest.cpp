#include <gtest/gtest.h>

#include "parameters/DeferredNotifier.h"
#include "TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
struct CountingClient : DeferredNotifier::Client
{
    ~CountingClient() override { stopDeferredWork(); }
    void handleDeferredWork() override
    {
        ++calls;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    int calls = 0;
    bool onMessageThread = false;
};
} // namespace

TEST (DeferredNotifier, ManyRequestsFromAnotherThreadGiveOneCallOnTheMessageThread)
{
    CountingClient client, idle;

    std::thread audio ([&] {
        for (int i = 0; i < 1000; ++i)
            client.requestDeferredWork();
    });
    audio.join();

    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return client.calls > 0; }));
    testing_helpers::runMessageLoopFor (3 * DeferredNotifier::intervalMs);
    EXPECT_EQ (client.calls, 1);
    EXPECT_TRUE (client.onMessageThread);
    EXPECT_EQ (idle.calls, 0);

    client.requestDeferredWork();
    DeferredNotifier::flushPending();
    EXPECT_EQ (client.calls, 2) << "flushPending runs pending work at once";
}

// At rest the hub looks less often, but it still looks: a request after a long rest is served
// within the idle interval, and the requests that follow at the working pace again.
TEST (DeferredNotifier, ARequestAfterALongRestIsStillServed)
{
    CountingClient client;
    testing_helpers::runMessageLoopFor (DeferredNotifier::idleAfterMs + 200);

    for (int round = 1; round <= 3; ++round)
    {
        std::thread audio ([&] { client.requestDeferredWork(); });
        audio.join();
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return client.calls == round; }, 1000)) << round;
    }
}

// While a window is on the screen its display refresh serves the requests, and the hub's own
// timer, a wake of two threads at every tick, rests; once the window has gone, the timer serves
// them again.
TEST (DeferredNotifier, RequestsAreServedWhileAWindowShowsAndAfterItHasGone)
{
    CountingClient client;
    juce::Component window;
    window.setSize (100, 60);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([] { return ! DeferredNotifier::looksByItsOwnTimer(); }, 2000));

    const auto requestFromAnotherThread = [&] {
        std::thread audio ([&] { client.requestDeferredWork(); });
        audio.join();
    };
    requestFromAnotherThread();
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return client.calls == 1; }, 1000));
    EXPECT_FALSE (DeferredNotifier::looksByItsOwnTimer());

    window.removeFromDesktop();
    for (int round = 2; round <= 3; ++round)
    {
        requestFromAnotherThread();
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return client.calls == round; }, 1000)) << round;
    }
    EXPECT_TRUE (DeferredNotifier::looksByItsOwnTimer());
}

TEST (DeferredNotifier, WorksAgainAfterJuceShutsDownAndRestarts)
{
    {
        CountingClient before;
        before.requestDeferredWork();
        DeferredNotifier::flushPending();
        EXPECT_EQ (before.calls, 1);
    }

    // What a host's scan does to the plug-in's JUCE before the real instance is made.
    juce::DeletedAtShutdown::deleteAll();

    CountingClient after;
    after.requestDeferredWork();
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return after.calls == 1; }));
}

TEST (DeferredNotifier, ClientsLeavingInAnyOrderLeaveTheOthersServedOnce)
{
    std::vector<std::unique_ptr<CountingClient>> clients;
    for (int i = 0; i < 200; ++i)
        clients.push_back (std::make_unique<CountingClient>());

    // Every third one leaves, in a shuffled order.
    std::vector<int> leaving;
    for (int i = 0; i < 200; i += 3)
        leaving.push_back (i);
    std::shuffle (leaving.begin(), leaving.end(), std::mt19937 { 7 });
    for (int i : leaving)
        clients[(size_t) i].reset();

    for (auto& c : clients)
        if (c != nullptr)
            c->requestDeferredWork();
    DeferredNotifier::flushPending();
    DeferredNotifier::flushPending();

    for (size_t i = 0; i < clients.size(); ++i)
    {
        if (clients[i] != nullptr)
        {
            EXPECT_EQ (clients[i]->calls, 1) << "client " << i;
        }
    }
}

TEST (DeferredNotifier, WorkPendingWhenAnotherClientLeavesMidScanStillRuns)
{
    // The first client is the one that leaves; the last one waits with work of its own.
    auto first = std::make_unique<CountingClient>();
    struct Remover : CountingClient
    {
        std::unique_ptr<CountingClient>* victim = nullptr;
        void handleDeferredWork() override
        {
            CountingClient::handleDeferredWork();
            victim->reset();
        }
    } remover;
    remover.victim = &first;
    CountingClient waiting;

    remover.requestDeferredWork();
    waiting.requestDeferredWork();
    DeferredNotifier::flushPending();
    DeferredNotifier::flushPending();

    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (remover.calls, 1);
    EXPECT_EQ (waiting.calls, 1) << "work pending before the scan runs on a later one without a new request";
}
