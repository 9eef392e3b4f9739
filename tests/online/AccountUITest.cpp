/*
 * Checks the account panel as a user meets it: the login form alone while signed out, then a tab
 * list and three pages once signed in. The fixture points the web client's handle at the shared
 * user data, so signIn writes the user there and a change message from the form makes the panel
 * switch. One test calls the handlers directly, while the editing test clicks through a real
 * window, because keyboard focus and its loss are what it is about. Posted work needs the message
 * loop to run before its result can be checked.
 */
#include "AccountTestHelpers.h"
#include "browser/SearchLayout.h"
#include "online/AccountUI.h"
#include "online/NewsList.h"
#include "online/UserProfileLayout.h"
#include "ui/frame/Screen.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/ControlTestHelpers.h"

using testing_helpers::runMessageLoopUntil;
using testing_helpers::runPostedMessages;
using testing_helpers::StandInServer;

namespace
{
using AccountPanel = testing_helpers::AccountTest;

/** Records the order in which watched components are deleted. */
struct DeletionLog : juce::ComponentListener
{
    // The log never takes itself off a component, so it must outlive each one it watches. The
    // closing test therefore declares it before the panel.
    void watch (juce::Component& c, int index)
    {
        indices[&c] = index;
        c.addComponentListener (this);
    }
    void componentBeingDeleted (juce::Component& c) override { order.push_back (indices[&c]); }
    std::map<juce::Component*, int> indices;
    std::vector<int> order;
};
}   // namespace

TEST_F (AccountPanel, SignedOutShowsOnlyTheLoginFormAtItsFixedSize)
{
    StandInServer server;
    AccountUI panel (nullptr);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 640, 422));
    // Only the position is taken over: asking for 900 by 100 at (30, 40) still gives 640 by 422
    // there.
    panel.setBounds (30, 40, 900, 100);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (30, 40, 640, 422));

    EXPECT_TRUE (panel.loginForm.isVisible());
    EXPECT_EQ (panel.loginForm.getBounds(), juce::Rectangle<int> (20, 140, 200, 322));
    EXPECT_FALSE (panel.selector.isVisible());
    EXPECT_FALSE (panel.pageView.isVisible());
    ASSERT_EQ (panel.pages.size(), 3);
    EXPECT_NE (dynamic_cast<NewsList*> (panel.pages[0]), nullptr);
    EXPECT_NE (dynamic_cast<UserProfileLayout*> (panel.pages[1]), nullptr);
    EXPECT_NE (dynamic_cast<SearchLayout*> (panel.pages[2]), nullptr);
    // The news is asked for even with nobody signed in, while the page that shows it is still
    // hidden.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("marketing/get_news/").size() == 1; }, testing_helpers::networkWaitMs));
}

TEST_F (AccountPanel, SigningInAndOutSwitchesBetweenTheFormAndThePages)
{
    AccountUI panel (nullptr);
    signIn (5);
    // This stands in for the form's report of a finished login. Change messages are delivered
    // asynchronously, hence the wait on the next line.
    panel.loginForm.sendChangeMessage();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.selector.isVisible(); }, testing_helpers::networkWaitMs));
    EXPECT_FALSE (panel.loginForm.isVisible());
    EXPECT_TRUE (panel.pageView.isVisible());
    EXPECT_EQ (panel.selector.getBounds(), juce::Rectangle<int> (20, 50, 200, 352));
    EXPECT_EQ (panel.pageView.getBounds(), juce::Rectangle<int> (250, 40, 380, 372));
    EXPECT_EQ (panel.pageView.getViewedComponent(), panel.pages[0]);
    EXPECT_EQ (panel.pages[0]->getBounds(), juce::Rectangle<int> (0, 0, 380, 382));

    // The tabs are 117 high: a press on the last row gives index 3, which changes no page.
    struct Case
    {
        float y;
        int index;
        int page;
    };
    // The index is y divided by 117, rounded down: 120 gives 1, 240 gives 2 and 351 gives 3. The
    // order matters, because the press at 351 must leave page 1, chosen by the press before it, in
    // place.
    const Case presses[] = { { 120.0f, 1, 1 }, { 351.0f, 3, 1 }, { 10.0f, 0, 0 }, { 240.0f, 2, 2 } };
    for (const auto& press : presses)
    {
        panel.selector.mouseDown (control_testing::mouseEvent (panel.selector, { 50.0f, press.y }, { 50.0f, press.y }));
        runPostedMessages();
        EXPECT_EQ (panel.selector.index, press.index) << press.y;
        EXPECT_EQ (panel.pageView.getViewedComponent(), panel.pages[press.page]) << press.y;
    }
    EXPECT_TRUE (testing_helpers::paintOf (panel).isValid());

    // Sign-out on the profile page brings the form back.
    auto* profile = dynamic_cast<UserProfileLayout*> (panel.pages[1]);
    profile->buttonClicked (&profile->signButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.loginForm.isVisible(); }, testing_helpers::networkWaitMs));
    EXPECT_FALSE (panel.selector.isVisible());
    EXPECT_FALSE (panel.pageView.isVisible());
}

TEST_F (AccountPanel, ClosingDeletesThePagesLastFirstOnceEvenAfterTheShutdownList)
{
    for (const bool shutdownListRan : { false, true })
    {
        DeletionLog log;
        auto panel = std::make_unique<AccountUI> (nullptr);
        for (int i = 0; i < panel->pages.size(); ++i)
            log.watch (*panel->pages[i], i);

        if (shutdownListRan)
        {
            // The panel may be closed after this list has been emptied. The pages must not be on
            // it, or the panel would delete them a second time.
            juce::DeletedAtShutdown::deleteAll();
            EXPECT_TRUE (log.order.empty());
        }
        panel.reset();
        EXPECT_EQ (log.order, (std::vector<int> { 2, 1, 0 })) << shutdownListRan;
    }
}

TEST_F (AccountPanel, ASingleClickOnEachFieldOfTheShownFormStartsEditingAndLeavingKeepsTheEdit)
{
    StandInServer server;
    auto* panel = new AccountUI (nullptr);
    Screen::showPanel (panel, "My Account");
    // The pointer turns null if the window is deleted while messages run, so the last step can
    // tell whether there is still a window to close.
    juce::Component::SafePointer<SettingsWindow> window (dynamic_cast<SettingsWindow*> (panel->getParentComponent()));
    ASSERT_NE (window.getComponent(), nullptr);

    auto& form = panel->loginForm;
    ASSERT_TRUE (form.isShowing());
    const std::pair<juce::Label*, const char*> fields[] = {
        { &form.emailLabel, "new@example.com" }, { &form.userLabel, "new_name" }, { &form.passwordLabel, "pw1" }, { &form.confirmLabel, "pw1" }
    };
    juce::Label* previous = nullptr;
    juce::String previousText;
    for (auto [field, text] : fields)
    {
        testing_helpers::clickThroughWindow (*field);
        // The window may float off the editor on its own meanwhile; the edit must outlive that.
        testing_helpers::runMessageLoopFor (300);
        ASSERT_TRUE (field->isBeingEdited()) << text;
        if (previous != nullptr)
        {
            EXPECT_EQ (previous->getText(), previousText) << "the edit of the field before was lost";
        }
        // The text goes into the open editor, not the label. The label returns it later only if
        // losing the focus to the next click kept the edit.
        field->getCurrentTextEditor()->setText (text, true);
        previous = field;
        previousText = text;
    }
    // The last field has no follower to take its focus, so a click on a tab ends its edit.
    testing_helpers::clickThroughWindow (form.signUpTab);
    EXPECT_FALSE (form.confirmLabel.isBeingEdited());
    EXPECT_EQ (form.confirmLabel.getText(), "pw1");

    if (auto* w = window.getComponent())
        w->closeButton.onClick();
}
