/*
 * Exercises the path of a notice from a calling thread to the presenter, and the life of the
 * window that displays one. Text shown on the message thread is presented at once, while text from
 * other threads waits in a ring of fixed size until the message loop or deliverPending drains it.
 * The presenter is shared global state, so a test that installs one must remove it before the
 * locals it captured go away. The window tests run in real time, pumping the message loop until
 * the window has opened and then deleted itself.
 */
#include <gtest/gtest.h>

#include "ui/style/MessageWindows.h"
#include "TestHelpers.h"
#include "PresentedNotices.h"
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "ui/style/DisplayWindow.h"
#include "ui/style/StyleSheet.h"

#include <algorithm>

#include <thread>

TEST (MessageWindows, TextFromAnyThreadIsShownOnTheMessageThread)
{
    juce::StringArray shown;
    bool allOnMessageThread = true;
    MessageWindows::setPresenter ([&] (const juce::String& text) {
        shown.add (text);
        allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    MessageWindows::show ("here");
    EXPECT_EQ (shown, juce::StringArray ("here"));

    // The worker is joined before the message loop runs, so show must return without waiting for
    // delivery; otherwise this would deadlock.
    std::thread worker ([] { MessageWindows::show ("from a worker"); });
    worker.join();
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return shown.size() == 2; }));
    EXPECT_EQ (shown[1], "from a worker");
    EXPECT_TRUE (allOnMessageThread);

    // The presenter holds references to locals of this test, so it has to be removed before they
    // go out of scope.
    MessageWindows::setPresenter (nullptr);
    MessageWindows::show ("logged only");
}

namespace
{
using testing_helpers::PresentedNotices;
}   // namespace

TEST (MessageWindows, TheAudioThreadQueuesWithoutAllocatingOrWaiting)
{
    PresentedNotices notices;
    const juce::String mapped ("Mapped CC 7");
    // Starting at 99 makes the zero checks fail if the lambda never ran.
    std::size_t allocations = 99, locks = 99;
    bool queued = false;

    // The string is built beforehand and the results are checked afterwards, so the counter sees
    // nothing but the two calls.
    testing_helpers::ProductHarness::onAudioThread ([&] {
        ScopedAllocationCounter counter;
        queued = MessageWindows::show (" Waiting for Midi ");
        displayMessageWindow (mapped);
        allocations = counter.getAllocations() + counter.getFrees();
        locks = counter.getBlockingLocks();
    });

    EXPECT_TRUE (queued);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return notices.shown.size() == 2; }));
    EXPECT_EQ (notices.shown, juce::StringArray (" Waiting for Midi ", "Mapped CC 7"));
}

TEST (MessageWindows, AFullRingDropsNoticesAndLongOnesAreCutAtACharacter)
{
    PresentedNotices notices;
    std::vector<bool> accepted;
    // Three-byte characters, so that the cut would fall inside one.
    const juce::String longText = "a" + juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe2\x82\xac"), 100);

    std::thread worker ([&] {
        MessageWindows::show (longText);
        // The long text already holds one slot, so of these queueSlots + 2 calls the first
        // queueSlots - 1 fit and the last three are refused.
        for (int i = 1; i < MessageWindows::queueSlots + 3; ++i)
            accepted.push_back (MessageWindows::show (juce::String (i).toRawUTF8()));
    });
    worker.join();

    // Shown in order; the three beyond the ring are lost, not blocking anybody.
    EXPECT_EQ (std::count (accepted.begin(), accepted.end(), true), MessageWindows::queueSlots - 1);
    MessageWindows::deliverPending();
    ASSERT_EQ (notices.shown.size(), MessageWindows::queueSlots);
    const auto cut = notices.shown[0];
    EXPECT_TRUE (longText.startsWith (cut));
    // Two bytes of the limit are set aside, one of them for the leading "a". The integer division
    // drops a partial character: a limit of 64 would give 1 + 62 / 3 = 21 characters.
    EXPECT_EQ (cut.length(), 1 + (MessageWindows::maxTextBytes - 2) / 3);
    // The last text shown is the last one accepted, so a full ring refuses new notices rather than
    // overwriting old ones.
    EXPECT_EQ (notices.shown[MessageWindows::queueSlots - 1], juce::String (MessageWindows::queueSlots - 1));

    // Room again once drained.
    std::thread again ([] { EXPECT_TRUE (MessageWindows::show ("again")); });
    again.join();
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return notices.shown.contains ("again"); }));
}

TEST (DisplayWindow, SizedByItsTextFadesOnTheDesktopAndPassesClicksThrough)
{
    StyleSheet::installIfMissing();

    struct Case
    {
        const char* text;
        int w, h;
    };
    // The height stays at 60 while six characters add 90 px to the width of 80.
    for (const auto& c : { Case { "", 80, 60 }, Case { "abcdef", 170, 60 } })
    {
        auto* window = new DisplayWindow (c.text);
        EXPECT_EQ (window->getWidth(), c.w) << c.text;
        EXPECT_EQ (window->getHeight(), c.h) << c.text;
        delete window;
    }

    const auto created = juce::Time::getMillisecondCounterHiRes();
    // The window deletes itself after fading, and the SafePointer then turns null, which is how
    // the test sees the end.
    juce::Component::SafePointer<DisplayWindow> window (new DisplayWindow ("Mapped"));
    EXPECT_FALSE (window->isOnDesktop());
    bool clicksSelf = true, clicksChildren = true;
    window->getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf || clicksChildren);
    EXPECT_FALSE (window->getWantsKeyboardFocus());
    EXPECT_TRUE (window->isAlwaysOnTop());

    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return window != nullptr && window->isOnDesktop(); }, 1000 * testing_helpers::slowdown));
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    for (int flag : { juce::ComponentPeer::windowIsTemporary, juce::ComponentPeer::windowIgnoresKeyPresses,
                      juce::ComponentPeer::windowIgnoresMouseClicks })
        EXPECT_NE (peer->getStyleFlags() & flag, 0) << flag;

    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return window == nullptr; }, 4000));
    const auto lifetime = juce::Time::getMillisecondCounterHiRes() - created;
    // The clock started before construction, so these bounds cover the wait before opening, the
    // display and the fade together.
    EXPECT_GE (lifetime, 2040.0);
    EXPECT_LE (lifetime, 2400.0);
}
