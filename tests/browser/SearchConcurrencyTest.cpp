#include "BrowserTestHelpers.h"

using namespace browser_testing;
using testing_helpers::slowdown;

namespace search_concurrency_test
{
/** A fixture with many presets: enough that a local search runs for a while. */
class SearchConcurrency : public BrowserTest
{
protected:
    void addManyPresets (int count)
    {
        for (int i = 0; i < count; ++i)
            plugin.addPreset ("Many " + juce::String (i), "Pack " + juce::String (i % 50));
    }

    /** Milliseconds a call takes on the message thread. */
    template <typename Fn>
    static double timed (Fn&& fn)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        fn();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }
};

/** Holds the library's lock on a thread of its own for a while, as a scan does. */
struct LibraryHolder : juce::Thread
{
    LibraryHolder (LibraryManager& l, int ms) : juce::Thread ("library holder"), library (l), holdMs (ms)
    {
        startThread();
        held.wait (-1);
    }
    ~LibraryHolder() override { stopThread (-1); }
    void run() override
    {
        const juce::ScopedLock sl (library.lock);
        held.signal();
        wait (holdMs);
    }
    LibraryManager& library;
    int holdMs;
    juce::WaitableEvent held;
};

TEST_F (SearchConcurrency, KeystrokesReturnAtOnceWhileAScanHoldsTheLibrary)
{
    SearchLayout pane (&plugin);
    waitForSearch (pane);
    {
        LibraryHolder holder (*plugin.sharedData->library, 5000);
        for (auto* text : { "b", "ba", "bas", "bass" })
        {
            const auto ms = timed ([&] { pane.searchBox.setText (text, juce::sendNotificationSync); });
            EXPECT_LT (ms, 500.0 * slowdown) << text;   // far below the 5 s the scan holds the library
            testing_helpers::runMessageLoopFor (20);
        }
        EXPECT_TRUE (pane.searchThread.isThreadRunning());   // waiting for the library, not holding anything
    }
    waitForSearch (pane);
    EXPECT_EQ (entriesOf (pane.results, "Bass"), "Bass 1|Bass 2");
}

TEST_F (SearchConcurrency, ANewSearchEndsTheRunningOneAndKeepsNothingOfIt)
{
    addManyPresets (10000);
    SearchLayout pane (&plugin);
    type (pane, "search");
    ASSERT_EQ (pane.results.getChildWithName ("packs").getChildWithProperty ("name", "All").getChildWithName ("presets").getNumChildren(), 10006);

    // A keystroke waits only for the running search to notice, never for it to finish. The wait
    // counts as a share of an uninterrupted search, so a loaded machine slows both alike.
    double share = 1.0;
    for (int round = 0; round < 3; ++round)
    {
        type (pane, "keys");
        const auto full = timed ([&] { type (pane, "many"); });
        type (pane, "keys");
        pane.searchBox.setText ("many", juce::sendNotificationSync);
        juce::Thread::sleep (5);
        const auto ms = timed ([&] { pane.searchBox.setText ("keys", juce::sendNotificationSync); });
        share = juce::jmin (share, ms / full);
        waitForSearch (pane);
        EXPECT_EQ (packsOf (pane.results), "All|Keys");
        EXPECT_EQ (entriesOf (pane.results, "All"), "Keys 1|Keys 2");
    }
    EXPECT_LT (share, 0.25);
}

TEST_F (SearchConcurrency, ClosingThePaneMidSearchReturnsAtOnce)
{
    addManyPresets (10000);
    double share = 1.0;
    for (int round = 0; round < 3; ++round)
    {
        const auto full = timed ([&] {
            SearchLayout pane (&plugin);
            waitForSearch (pane);
        });
        auto pane = std::make_unique<SearchLayout> (&plugin);
        juce::Thread::sleep (5);
        const auto ms = timed ([&] { pane.reset(); });
        share = juce::jmin (share, ms / full);
        testing_helpers::runPostedMessages();   // flushes posted before the pane went find it gone
    }
    EXPECT_LT (share, 0.25);
}
}   // namespace search_concurrency_test
