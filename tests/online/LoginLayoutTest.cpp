#include "AccountTestHelpers.h"
#include "online/LoginLayout.h"
#include "online/UserProfileLayout.h"
#include "ui/style/DisplayWindow.h"

#include <algorithm>
#include <cstring>
#include <thread>

using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

namespace login_layout_test
{
class LoginForm : public testing_helpers::AccountTest
{
protected:
    /** The text of the newest notice shown inside the form, or empty. */
    juce::String noticeInside (LoginLayout& form)
    {
        // Each match overwrites the one before, so the last notice in child order wins; with no
        // notice the text stays empty.
        juce::String text;
        for (auto* child : form.getChildren())
            if (auto* notice = dynamic_cast<DisplayWindow*> (child))
                text = notice->text;
        return text;
    }

    // No notification is sent, so the form's label callbacks do not run and it has to read the
    // text when submit is pressed.
    static void type (juce::Label& field, const juce::String& text) { field.setText (text, juce::dontSendNotification); }

};

TEST_F (LoginForm, SignUpChecksItsFieldsInOrderAndSendsNothingOnAFailure)
{
    // The server is here to record: the final check that it saw no requests covers all the rows
    // together.
    StandInServer server;
    struct Case
    {
        const char* email;
        const char* user;
        const char* password;
        const char* confirm;
        const char* message;
    };
    const Case cases[] = {
        { "a@b", "username", "pw", "pw", "Invalid Email" },
        { "a b@c.d", "username", "pw", "pw", "Invalid Email" },
        { "email", "username", "pw", "pw", "Invalid Email" },
        { "a@b.c", "a-b", "pw", "pw", "User Name Invalid" },
        { "a@b.c", "username or email", "pw", "pw", "User Name Invalid" },
        { "a@b.c", "", "pw", "pw", "User Name Invalid" },
        // The untouched prompts: "username" passes, the password prompts differ.
        { "a@b.c", "username", "password", "password (confirm)", "Passwords Don't Match" },
        { "a@b.c", "my_name2", "secret", "Secret", "Passwords Don't Match" },
    };

    for (const auto& c : cases)
    {
        // A new form for each row keeps an earlier row's notice from being found again.
        LoginLayout form;
        form.setSize (200, 322);
        form.buttonClicked (&form.signUpTab);
        EXPECT_EQ (form.submitButton.getButtonText(), "Register");
        EXPECT_EQ (form.userLabel.getText(), "username");
        type (form.emailLabel, c.email);
        type (form.userLabel, c.user);
        type (form.passwordLabel, c.password);
        type (form.confirmLabel, c.confirm);
        form.buttonClicked (&form.submitButton);
        EXPECT_EQ (noticeInside (form), c.message) << c.email << " / " << c.user;
    }
    EXPECT_TRUE (server.allRequests().empty());
}

TEST_F (LoginForm, LoginAnswersDecideWhoIsSignedIn)
{
    struct Case
    {
        const char* name;
        bool serverUp;
        const char* answer;
        const char* message;
        bool keepsPreviousUser;
    };
    const Case cases[] = {
        { "error", true, R"({"error_message":"Bad"})", "Bad", true },
        { "empty answer", true, "", "Network Error", true },
        { "unreadable answer", true, "<html>oops</html>", "Network Error", true },
        { "dead port", false, "", "Network Error", true },
    };

    for (const auto& c : cases)
    {
        // The pointer stays null for the row without a server, so nothing answers that login.
        // Otherwise the server lives until the end of the row.
        std::unique_ptr<StandInServer> server;
        if (c.serverUp)
        {
            server = std::make_unique<StandInServer>();
            server->answerJson ("customer/login/", c.answer);
        }
        // User data and collected notices are shared between rows; without this reset an earlier
        // "Network Error" could satisfy a later row.
        emptyUserData();
        shown.clear();

        // Somebody signs in elsewhere while this form reads "Login".
        LoginLayout form;
        form.buttonClicked (&form.loginTab);
        signIn (7, "before@example.com");
        // Signing in elsewhere must not have switched the button, or the press below would not be
        // a login attempt at all.
        ASSERT_EQ (form.submitButton.getButtonText(), "Login");
        form.userLabel.setText ("me@example.com", juce::dontSendNotification);
        form.passwordLabel.setText ("mypassword1", juce::dontSendNotification);
        form.buttonClicked (&form.submitButton);
        deliverNotices();

        EXPECT_TRUE (shown.contains (c.message)) << c.name << ": " << shown.joinIntoString ("|");
        EXPECT_FALSE (shown.contains ("Success!!")) << c.name;
        // User 7 signed in before the attempt, so a refused or unanswered login has to leave that
        // id and email as they were.
        EXPECT_EQ (shared->getUserId(), 7) << c.name;
        EXPECT_EQ (shared->getEmail(), "before@example.com") << c.name;
        EXPECT_FALSE (shared->userData.hasProperty ("password")) << c.name;
    }
}

TEST_F (LoginForm, AnAcceptedLoginFillsTheUserDataButNeverWithThePassword)
{
    StandInServer server;
    // The answer carries a password of its own, so copying every member of it into the user data
    // would be caught by the hasProperty check below.
    server.answerJson ("customer/login/", R"({"id": 42, "token": "t1", "password": "from server"})");
    // The empty name is what leads to the set_user_info request checked further down.
    server.answerJson ("registration/get_user_info/", R"({"userId": 42, "name": "", "user_name": "someone", "headline": "hi"})");
    server.answerJson ("registration/set_user_info/", "{}");

    LoginLayout form;
    form.setSize (200, 322);
    form.buttonClicked (&form.loginTab);
    form.userLabel.setText ("me@example.com", juce::dontSendNotification);
    form.passwordLabel.setText ("mypassword1", juce::dontSendNotification);

    // Change messages arrive through the message loop, not during the click, so the count is
    // awaited later.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
        int messages = 0;
    } counter;
    form.addChangeListener (&counter);
    form.buttonClicked (&form.submitButton);
    deliverNotices();

    const auto logins = server.requestsTo ("customer/login/");
    // Stops the test here if no login arrived, since the next lines index the first request.
    ASSERT_EQ (logins.size(), 1u);
    EXPECT_EQ (logins[0].fieldOrder, juce::StringArray ({ "email", "password" }));
    EXPECT_EQ (logins[0].field ("email"), "me@example.com");
    EXPECT_EQ (logins[0].field ("password"), "mypassword1");

    EXPECT_TRUE (shown.contains ("Success!!"));
    EXPECT_FALSE (shown.contains ("Network Error"));
    EXPECT_EQ (shared->getUserId(), 42);
    EXPECT_EQ (shared->getEmail(), "me@example.com");
    EXPECT_EQ (shared->userData["headline"].toString(), "hi");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return counter.messages == 1; }, testing_helpers::networkWaitMs));
    // The counter is declared after the form and so is destroyed first; left registered, it would
    // be a dangling listener.
    form.removeChangeListener (&counter);

    const auto profiles = server.requestsTo ("registration/get_user_info/");
    ASSERT_EQ (profiles.size(), 1u);
    EXPECT_EQ (profiles[0].field ("user_email"), "me@example.com");

    // A nameless profile takes the typed name.
    const auto names = server.requestsTo ("registration/set_user_info/");
    ASSERT_EQ (names.size(), 1u);
    EXPECT_EQ (names[0].field ("name"), "me@example.com");

    // Looks at the values under every property name, so a password stored under another name is
    // found too.
    for (int i = 0; i < shared->userData.getNumProperties(); ++i)
        EXPECT_NE (shared->userData[shared->userData.getPropertyName (i)].toString(), "mypassword1");
    EXPECT_FALSE (shared->userData.hasProperty ("password"));
    const auto file = MySharedData::getUserDataFile();
    ASSERT_TRUE (file.existsAsFile());
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // Compares raw bytes rather than a string, because the file may hold zero bytes at which a
    // text search would stop. The terminating zero of the searched text is not part of the match.
    const auto holds = [&bytes] (const char* text) {
        const auto* begin = static_cast<const char*> (bytes.getData());
        const auto* end = begin + bytes.getSize();
        return std::search (begin, end, text, text + std::strlen (text)) != end;
    };
    // Finding the email shows that the file holds plain, searchable text; without that, the two
    // negative checks after it would prove little.
    EXPECT_TRUE (holds ("me@example.com"));
    EXPECT_FALSE (holds ("mypassword1"));
    EXPECT_FALSE (holds ("password"));
}

TEST_F (LoginForm, AKnownAccountStartsInLoginModeAndEmptiedFieldsGetTheirPrompts)
{
    {
        LoginLayout form;
        EXPECT_TRUE (form.signUpTab.getToggleState());
        EXPECT_EQ (form.emailLabel.getText(), "email");
        EXPECT_TRUE (form.emailLabel.getFont().isItalic());
        // Sent synchronously, unlike the other label changes, because the form's reaction to the
        // emptied field is what refills the prompt.
        form.userLabel.setText ({}, juce::sendNotificationSync);
        EXPECT_EQ (form.userLabel.getText(), "username or email");
    }
    signIn (3, "known@example.com");
    // Without the id nobody is signed in, but the email remains, and that alone must select login
    // mode and fill in the user field.
    shared->userData.removeProperty ("id", nullptr);
    LoginLayout form;
    form.setSize (200, 322);
    EXPECT_TRUE (form.loginTab.getToggleState());
    EXPECT_FALSE (form.signUpTab.getToggleState());
    EXPECT_EQ (form.userLabel.getText(), "known@example.com");
    EXPECT_FALSE (form.emailLabel.isVisible());
    EXPECT_FALSE (form.confirmLabel.isVisible());
    // At a width of 200 the two tabs take half each, so the login tab starts at 100. The submit
    // button is expected at 150 even though the email and confirm fields are hidden.
    EXPECT_EQ (form.submitButton.getBounds(), juce::Rectangle<int> (0, 150, 200, 20));
    EXPECT_EQ (form.loginTab.getBounds(), juce::Rectangle<int> (100, 0, 100, 20));
}

TEST_F (LoginForm, APasswordFieldPaintsOneAsteriskPerCharacterButItsPrompt)
{
    LoginLayout form;
    form.setSize (200, 322);
    // The eleven characters of "mypassword1" become eleven asterisks, while the prompt "password"
    // has to stay readable.
    const std::pair<const char*, const char*> cases[] = { { "mypassword1", "***********" }, { "password", "password" } };
    for (auto [typed, drawn] : cases)
    {
        form.passwordLabel.setText (typed, juce::dontSendNotification);
        // An ordinary label with the same bounds, font and colour draws the expected text, so any
        // differing pixel comes from what the password field drew.
        juce::Label plain;
        plain.setBounds (form.passwordLabel.getBounds());
        plain.setFont (form.passwordLabel.getFont());
        plain.setColour (juce::Label::textColourId, form.passwordLabel.findColour (juce::Label::textColourId));
        plain.setText (drawn, juce::dontSendNotification);
        const auto masked = testing_helpers::paintOf (form.passwordLabel), expected = testing_helpers::paintOf (plain);
        // Gathering the result in one flag reports a mismatch once per case instead of once per
        // pixel.
        bool same = true;
        for (int y = 0; y < masked.getHeight(); ++y)
            for (int x = 0; x < masked.getWidth(); ++x)
                same = same && masked.getPixelAt (x, y) == expected.getPixelAt (x, y);
        EXPECT_TRUE (same) << typed;
    }
}

TEST_F (LoginForm, ThePasswordGoesOutOnceAndNoFieldKeepsIt)
{
    const juce::String password ("mypassword1");
    struct Case
    {
        const char* name;
        int answerDelayMs;
        const char* answer;
        int pressesDuring, pressesAfter;
        bool signedIn;
    };
    // The 1500 ms delay leaves time to queue presses while the login is still waiting. Presses
    // after a sign-in have to find the password already gone; the refused row expects the same
    // with nobody signed in.
    const Case cases[] = {
        { "sign-in, then presses", 0, R"({"id": 42, "token": "t1"})", 0, 3, true },
        { "presses during a slow sign-in", 1500, R"({"id": 42, "token": "t1"})", 3, 0, true },
        { "presses during and after a slow sign-in", 1500, R"({"id": 42, "token": "t1"})", 2, 2, true },
        { "presses during a slow refused sign-in", 1500, R"({"error_message": "Bad"})", 3, 0, false },
    };

    for (const auto& c : cases)
    {
        emptyUserData();
        StandInServer server;
        StandInServer::Reply login;
        login.delayMs = c.answerDelayMs;
        login.body = juce::MemoryBlock (c.answer, std::strlen (c.answer));
        server.answer ("customer/login/", login);
        server.answerJson ("registration/get_user_info/", R"({"userId": 42, "name": "someone"})");

        LoginLayout form;
        form.setSize (200, 322);
        // The clicks go through the form's window, so it must be on the desktop and visible before
        // the first one.
        form.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        form.setVisible (true);
        testing_helpers::clickThroughWindow (form.loginTab);
        type (form.userLabel, "me@example.com");
        type (form.passwordLabel, password);

        // The user presses on while the message thread waits for the answer; the presses reach
        // the form only once it is free again, as queued system events do.
        std::atomic<int> delivered { 0 };
        std::thread impatientUser ([&] {
            if (c.pressesDuring == 0)
                return;
            // Waiting for the request to reach the server ensures the presses are queued during
            // the exchange. The deadline ends the wait if no login ever arrives, since the join
            // below would otherwise hang.
            const auto giveUp = juce::Time::getMillisecondCounter() + (juce::uint32) testing_helpers::networkWaitMs;
            while (server.requestsTo ("customer/login/").empty() && juce::Time::getMillisecondCounter() < giveUp)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            // Each press records its time when it is queued, not when it is delivered, so the form
            // sees a click dated from within the wait.
            for (int i = 0; i < c.pressesDuring; ++i)
                juce::MessageManager::callAsync ([&, pressed = juce::Time::getCurrentTime()] {
                    testing_helpers::clickThroughWindow (form.submitButton, pressed);
                    ++delivered;
                });
        });
        testing_helpers::clickThroughWindow (form.submitButton);
        impatientUser.join();
        // The queued presses refer to this row's form and counter, so they must all have run
        // before the row ends.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return delivered == c.pressesDuring; })) << c.name;
        for (int i = 0; i < c.pressesAfter; ++i)
            testing_helpers::clickThroughWindow (form.submitButton);
        deliverNotices();

        EXPECT_EQ (shared->getUserId() != -1, c.signedIn) << c.name;
        // After a sign-in the button reads "Register", so late presses hit a different action; the
        // checks below require that they send no registration.
        EXPECT_EQ (form.submitButton.getButtonText(), c.signedIn ? "Register" : "Login") << c.name;
        EXPECT_EQ (form.passwordLabel.getText(), "password") << c.name;
        EXPECT_EQ (form.confirmLabel.getText(), "password (confirm)") << c.name;

        // Typed again while signed in, it goes with the sign-out.
        if (c.signedIn)
        {
            // Puts the password back into both fields, so the prompts seen after signing out can
            // only come from the form clearing them.
            type (form.passwordLabel, password);
            type (form.confirmLabel, password);
            UserProfileLayout profile;
            profile.buttonClicked (&profile.signButton);
            EXPECT_EQ (shared->getUserId(), -1) << c.name;
            EXPECT_EQ (form.passwordLabel.getText(), "password") << c.name;
            EXPECT_EQ (form.confirmLabel.getText(), "password (confirm)") << c.name;
        }

        const auto logins = server.requestsTo ("customer/login/");
        EXPECT_EQ (logins.size(), 1u) << c.name;
        // Every request counts, whatever its path, so a password sent to another endpoint raises
        // the total above one. The inner loop also rejects the "username" prompt being sent as an
        // email.
        int carryingPassword = 0;
        for (const auto& request : server.allRequests())
        {
            carryingPassword += request.bodyText().contains (password) ? 1 : 0;
            for (const auto& field : request.fieldOrder)
                EXPECT_FALSE (field.containsIgnoreCase ("email") && request.field (field) == "username") << c.name << ": " << request.path;
        }
        EXPECT_EQ (carryingPassword, 1) << c.name;
        ASSERT_FALSE (logins.empty());
        EXPECT_EQ (logins[0].field ("password"), password) << c.name;
        EXPECT_TRUE (server.requestsTo ("customer/register/").empty()) << c.name;
    }
}
}   // namespace login_layout_test
