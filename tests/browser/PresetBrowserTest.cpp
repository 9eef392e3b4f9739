#include "BrowserTestHelpers.h"
#include "browser/PresetBrowserLayout.h"
#include "engine/SamplePlayer.h"
#include "ui/frame/Screen.h"
#include "ui/style/SettingsWindow.h"

using namespace browser_testing;

namespace
{
using PresetBrowser = BrowserTest;

// The pointers are borrowed from the desktop and are valid until their screen is deleted.
juce::Array<Screen*> openScreens()
{
    juce::Array<Screen*> found;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* s = dynamic_cast<Screen*> (juce::Desktop::getInstance().getComponent (i)))
            found.add (s);
    return found;
}
}   // namespace

TEST_F (PresetBrowser, ALoopPlayersBrowserOpensInItsOwnTitledWindow)
{
    SamplePlayer player;
    // A screen left open by another test would make the count of one below meaningless.
    ASSERT_TRUE (openScreens().isEmpty());
    player.loadMenuCallback (SamplePlayer::browseOnlineId);
    const auto screens = openScreens();
    ASSERT_EQ (screens.size(), 1);
    auto* window = dynamic_cast<SettingsWindow*> (screens[0]->getContent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->title, "Vazezo Zurari Presets");
    auto* browser = dynamic_cast<PresetBrowserLayout*> (window->content.get());
    ASSERT_NE (browser, nullptr);
    // Such a base would have the browser deleted again at shutdown, although the window already
    // owns it. The way through the component type leaves the question to run time.
    EXPECT_EQ (dynamic_cast<juce::DeletedAtShutdown*> (static_cast<juce::Component*> (browser)), nullptr);
    EXPECT_EQ (browser->searchLayout.modeButton.getButtonText(), "Audio");
    waitForSearch (browser->searchLayout);
    delete screens[0];   // the overlay owns the window, the window the browser: each goes once
    EXPECT_TRUE (openScreens().isEmpty());
}

TEST_F (PresetBrowser, KeepsItsPropertiesHiddenAndFollowsTheFocusedRow)
{
    const auto before = server.requestsTo ("registration/get_user_info/").size();
    PresetBrowserLayout browser (&plugin);
    EXPECT_EQ (browser.getWidth(), 450);
    EXPECT_EQ (browser.getHeight(), 600);
    // Margins of 4 pixels and 30 at the top: 450 - 8 = 442 wide and 600 - 30 - 4 = 566 high.
    EXPECT_EQ (browser.searchLayout.getBounds(), juce::Rectangle<int> (4, 30, 442, 566));
    browser.setSize (700, 500);
    for (auto* c : { static_cast<juce::Component*> (&browser.propertiesBox), static_cast<juce::Component*> (&browser.loadButton) })
        EXPECT_FALSE (c->isVisible());
    EXPECT_FALSE (browser.searchLayout.resultTable.isVisible());

    // Time for an unwanted lookup to arrive, so that the equal count below means something.
    testing_helpers::runMessageLoopFor (300);
    EXPECT_EQ (server.requestsTo ("registration/get_user_info/").size(), before);

    browser.searchLayout.resultTable.setFocusedItem (juce::ValueTree ("Preset", { { "name", "Keys 1" }, { "id", 7 } }), false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("registration/get_user_info/").size() > before; }, networkWaitMs));
    // The wait above ends with the first request; this one gives a duplicate the chance to show
    // up.
    testing_helpers::runMessageLoopFor (300);
    const auto asked = server.requestsTo ("registration/get_user_info/");
    ASSERT_EQ (asked.size(), before + 1);
    // The number comes from the focused row's id property.
    EXPECT_EQ (asked.back().field ("user_id"), "7");
    EXPECT_FALSE (browser.propertiesBox.isVisible());
    waitForSearch (browser.searchLayout);
}
