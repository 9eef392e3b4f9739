/*
 * Runs audio blocks on one thread while a login blocks the message thread, and checks that the
 * blocks neither allocate, free nor take blocking locks. The server holds its answer back for 1500
 * ms to make the overlap long enough to measure.
 */
#include "AccountTestHelpers.h"
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "online/LoginLayout.h"

#include <thread>

// The form's requests hold the message thread for their whole exchange; the audio thread must
// not notice.
TEST (LoginRealTime, TheAudioThreadNeitherAllocatesNorWaitsWhileALoginHangs)
{
    StyleSheet::installIfMissing();
    testing_helpers::ProductHarness h;
    testing_helpers::StandInServer server;
    testing_helpers::StandInServer::Reply slow;
    slow.delayMs = 1500;
    const juce::String answer (R"({"error_message":"Bad"})");
    slow.body = juce::MemoryBlock (answer.toRawUTF8(), answer.getNumBytesAsUTF8());
    server.answer ("customer/login/", slow);

    LoginLayout form;
    form.buttonClicked (&form.loginTab);
    form.userLabel.setText ("me@example.com", juce::dontSendNotification);

    std::atomic<bool> warmedUp { false }, loginDone { false };
    // These are plain variables: only the audio thread writes them, and they are read after the
    // join.
    std::size_t allocations = 0, frees = 0, locks = 0;
    int steadyBlocks = 0;
    std::thread audio ([&] {
        // The first 200 blocks run uncounted, so one-time setup does not show up in the totals.
        for (int block = 0; block < 200; ++block)
            h.processBlock();
        warmedUp = true;
        while (! loginDone.load())
        {
            // A new counter for each block, read before the sleep, keeps the pause out of the
            // totals.
            ScopedAllocationCounter counter;
            h.processBlock();
            allocations += counter.getAllocations();
            frees += counter.getFrees();
            locks += counter.getBlockingLocks();
            ++steadyBlocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    testing_helpers::runMessageLoopUntil ([&] { return warmedUp.load(); }, 60000);
    const auto start = juce::Time::getMillisecondCounter();
    form.buttonClicked (&form.submitButton);
    const auto held = juce::Time::getMillisecondCounter() - start;
    // Must come before the join, as the audio loop ends on this flag alone.
    loginDone = true;
    audio.join();

    EXPECT_GE (held, 1400u) << "the login held the message thread";
    EXPECT_GT (steadyBlocks, 20) << "the audio thread went on meanwhile";
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_EQ (server.requestsTo ("customer/login/").size(), 1u);
}
