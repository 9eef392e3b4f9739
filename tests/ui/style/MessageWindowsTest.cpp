#include <gtest/gtest.h>

#include "ui/style/MessageWindows.h"
#include "TestHelpers.h"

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

    std::thread worker ([] { MessageWindows::show ("from a worker"); });
    worker.join();
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return shown.size() == 2; }));
    EXPECT_EQ (shown[1], "from a worker");
    EXPECT_TRUE (allOnMessageThread);

    MessageWindows::setPresenter (nullptr);
    MessageWindows::show ("logged only");
}
