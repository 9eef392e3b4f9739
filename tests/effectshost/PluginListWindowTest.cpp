/*
 * Checks the window that lists the known plug-ins: what its constructor builds, and how it turns a
 * crash-guard file into a blacklist entry. Both tests also follow the life of MySharedData, which
 * the window holds a share of. They count its live objects, not its shares, so the count stays at
 * 1 until the last share goes.
 */
#include "effectshost/PluginListWindow.h"
#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "ui/style/StyleSheet.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

// The window is never put on the desktop here: what command 204 shows is built
// by the constructor, and showing it is one call.

TEST (PluginListWindow, ShowsTheSharedListAndKeepsTheSharedStateAlive)
{
    // Held through a pointer so that the test can drop its own share while the window is open.
    auto holder = std::make_unique<juce::SharedResourcePointer<MySharedData>>();

    auto* window = new PluginListWindow();
    EXPECT_EQ (window->getName(), "Available Plugins");
    EXPECT_FALSE (window->isOnDesktop());
    EXPECT_EQ (window->getTitleBarHeight(), 20);
    EXPECT_FALSE (window->isResizable());
    ASSERT_NE (dynamic_cast<juce::PluginListComponent*> (window->getContentComponent()), nullptr);
    const auto& palette = juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_EQ (window->getBackgroundColour(), palette.findColour (StyleSheet::backgroundColourId));
    EXPECT_EQ (window->findColour (juce::DocumentWindow::textColourId), palette.findColour (StyleSheet::accentColourId));

    // Every plug-in instance gone: the window's share still holds the list.
    holder.reset();
    EXPECT_EQ (MySharedData::getNumLiveInstances(), 1);

    // Closing gives up the window's share, here the last one. The test does not delete the window
    // or touch it again after this call.
    window->closeButtonPressed();
    EXPECT_EQ (MySharedData::getNumLiveInstances(), 0);
}

TEST (PluginListWindow, BlacklistsWhatTheCrashGuardFileNamesAndDeletesIt)
{
    juce::SharedResourcePointer<MySharedData> shared;
    // Waits until a list file exists, so that the check further down looks for a change to it.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([] { return MySharedData::getKnownPluginListFile().getSize() > 0; }));

    const auto crashGuard = PluginListWindow::getCrashGuardFile();
    EXPECT_EQ (crashGuard, settingsDir.getChildFile ("RecentlyCrashedPluginsList"));
    crashGuard.getParentDirectory().createDirectory();
    ASSERT_TRUE (crashGuard.replaceWithText ("/plugins/Crashy.vst3"));

    std::unique_ptr<PluginListWindow> window (new PluginListWindow());
    EXPECT_TRUE (shared->knownPluginList.getBlacklistedFiles().contains ("/plugins/Crashy.vst3"));
    EXPECT_FALSE (crashGuard.exists());

    // Parses the file afresh on each poll, because the list is saved some time after the window is
    // built. A file that does not parse yet counts as not written.
    const auto written = [&]
    {
        auto xml = juce::XmlDocument::parse (MySharedData::getKnownPluginListFile());
        if (xml == nullptr)
            return false;
        for (auto* e : xml->getChildWithTagNameIterator ("BLACKLISTED"))
            if (e->getStringAttribute ("id") == "/plugins/Crashy.vst3")
                return true;
        return false;
    };
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil (written));

    // A second window is a second share; each goes with its own close.
    auto* second = new PluginListWindow();
    second->closeButtonPressed();
    EXPECT_EQ (MySharedData::getNumLiveInstances(), 1);
}
