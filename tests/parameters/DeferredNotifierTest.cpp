#include <gtest/gtest.h>

#include "parameters/DeferredNotifier.h"
#include "TestHelpers.h"

#include <thread>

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
