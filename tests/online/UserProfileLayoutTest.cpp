/*
 * Checks the account page: its layout, signing out, taking in a profile answer and sending edited
 * fields. The page and the tests work on the same shared userData tree, which is also written to a
 * file; readUserFile() reads that file back, so that a change in memory is not taken for a saved
 * one. Button and focus events are called directly and act at once, whereas change messages and
 * server answers need the message loop.
 */
#include "AccountTestHelpers.h"
#include "online/UserProfileLayout.h"

using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

namespace user_profile_layout_test
{
class ProfilePage : public testing_helpers::AccountTest
{
protected:
    // Change messages are delivered asynchronously and several sends can be merged into one, so
    // this counts deliveries and must be read after the message loop has run.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
        int messages = 0;
    };

    static juce::ValueTree readUserFile()
    {
        juce::MemoryBlock bytes;
        MySharedData::getUserDataFile().loadFileAsData (bytes);
        // A missing or empty file gives an invalid tree, which has no properties; a test that
        // expects a property to be gone needs to check isValid() as well.
        return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    }
};

TEST_F (ProfilePage, LaysOutInsideTheAccountPanelAndNeverBelowItsMinimumHeight)
{
    signIn (5);
    shared->userData.setProperty ("name", "Ann", nullptr);
    UserProfileLayout page;
    page.setBounds (0, 0, 380, 382);
    testing_helpers::paintOf (page);

    EXPECT_EQ (page.imageBox.getBounds(), juce::Rectangle<int> (10, 20, 95, 95));
    EXPECT_EQ (page.signButton.getBounds(), juce::Rectangle<int> (253, 95, 116, 20));
    EXPECT_EQ (page.nameEditor.getBounds(), juce::Rectangle<int> (215, 22, 145, 16));
    EXPECT_EQ (page.signButton.getButtonText(), "Logout");
    EXPECT_EQ (page.nameEditor.getText(), "Ann");
    EXPECT_TRUE (page.nameEditor.isEnabled());

    page.setBounds (7, 9, 300, 150);
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (7, 9, 300, 200));
}

TEST_F (ProfilePage, SignOutEmptiesTheUserDataAndSavesItAtOnce)
{
    StandInServer server;
    signIn (5);
    // A child tree as well as properties, so that a sign-out which removed only the properties
    // would be noticed.
    shared->userData.appendChild (juce::ValueTree ("Varnock").setProperty ("version", 9.07, nullptr), nullptr);
    shared->saveUserData();
    // Without this the later check that "id" is gone from the file could pass because it had never
    // been saved.
    ASSERT_TRUE (readUserFile().hasProperty ("id"));

    UserProfileLayout page;
    page.setBounds (0, 0, 380, 382);
    Counter counter;
    page.addChangeListener (&counter);
    // Signing in sends the page's and the picture's profile requests, and the shared state's
    // first use asks for the pack list; all of them are in before the sign-out.
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        return server.requestsTo ("registration/get_user_info/").size() >= 2 && ! server.requestsTo ("presets/list_packs/").empty();
    }, testing_helpers::networkWaitMs));
    testing_helpers::runMessageLoopFor (200);
    const auto requestsBefore = server.allRequests().size();

    page.buttonClicked (&page.signButton);

    EXPECT_EQ (shared->userData.getNumProperties(), 0);
    EXPECT_EQ (shared->userData.getNumChildren(), 0);
    EXPECT_EQ (page.signButton.getButtonText(), "Login");
    EXPECT_EQ (page.nameEditor.getText(), "");
    EXPECT_FALSE (page.nameEditor.isEnabled());
    EXPECT_EQ (page.imageBox.getUserId(), -1);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return counter.messages == 1; }, testing_helpers::networkWaitMs));
    // The extra time lets a second change message or a late request show up before the counts are
    // compared.
    testing_helpers::runMessageLoopFor (200);
    EXPECT_EQ (counter.messages, 1);
    EXPECT_EQ (server.allRequests().size(), requestsBefore);

    const auto stored = readUserFile();
    EXPECT_TRUE (stored.isValid());
    EXPECT_FALSE (stored.hasProperty ("id"));
    EXPECT_FALSE (stored.hasProperty ("email"));

    // Signed out, the button and the fields do nothing.
    page.buttonClicked (&page.signButton);
    page.textEditorFocusLost (page.headlineEditor);
    testing_helpers::runMessageLoopFor (100);
    EXPECT_EQ (counter.messages, 1);
    EXPECT_EQ (server.allRequests().size(), requestsBefore);
    // counter is declared after page and destroyed first, so page must not still point to it.
    page.removeChangeListener (&counter);
}

TEST_F (ProfilePage, AProfileAnswerFillsTheUserDataButNoLocalKey)
{
    StandInServer server;
    server.answerJson ("registration/get_user_info/",
                       R"({"user_name": "ann", "userHeadline": "Loops", "email": "evil@example.com", "directory": "/etc", "password": "x"})");
    signIn (5, "me@example.com");
    UserProfileLayout page;
    page.setBounds (0, 0, 380, 382);

    // user_name comes in the same answer as the keys that must be refused, so its arrival shows
    // that the answer has been taken in.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return shared->userData.hasProperty ("user_name"); }, testing_helpers::networkWaitMs));
    const auto request = server.requestsTo ("registration/get_user_info/").front();
    EXPECT_EQ (request.field ("user_id"), "5");
    EXPECT_EQ (page.nameEditor.getText(), "ann");
    EXPECT_EQ (page.headlineEditor.getText(), "Loops");
    EXPECT_EQ (shared->getEmail(), "me@example.com");
    EXPECT_FALSE (shared->userData.hasProperty ("password"));
    // A property that is absent reads as an empty text, so this holds whether the directory is
    // unset or has its local value.
    EXPECT_NE (shared->userData["directory"].toString(), "/etc");
}

TEST_F (ProfilePage, AnEditedFieldIsKeptSavedAndSentEvenWhenUnchanged)
{
    StandInServer server;
    server.answerJson ("registration/set_user_info/", "{}");
    signIn (5, "me@example.com");
    shared->userData.setProperty ("name", "Old", nullptr);
    UserProfileLayout page;
    page.setBounds (0, 0, 380, 382);

    struct Case
    {
        juce::TextEditor* editor;
        const char* text;
        // The tree and the server use different names for the same field: the name is kept as
        // user_name but sent as name.
        const char* localKey;
        const char* sentKey;
    };
    const Case cases[] = {
        { &page.nameEditor, "New Name", "user_name", "name" },
        { &page.headlineEditor, "Hello", "userHeadline", "headline" },
        { &page.urlEditor, "https://me.example.com", "userURL", "url" },
    };
    for (const auto& c : cases)
    {
        const auto before = server.requestsTo ("registration/set_user_info/").size();
        c.editor->setText (c.text, false);
        page.textEditorFocusLost (*c.editor);
        EXPECT_EQ (shared->userData[c.localKey].toString(), c.text);
        EXPECT_EQ (readUserFile()[c.localKey].toString(), c.text);
        const auto sent = server.requestsTo ("registration/set_user_info/");
        ASSERT_EQ (sent.size(), before + 1) << c.localKey;
        EXPECT_EQ (sent.back().field (c.sentKey), c.text);
        EXPECT_EQ (sent.back().field ("user_email"), "me@example.com");
    }
    // The page shows the edited name, not the old "name".
    EXPECT_EQ (page.nameEditor.getText(), "New Name");
    EXPECT_EQ (shared->getUserName(), "New Name");

    // The text is still "Hello", yet it is sent again: three edits plus this one make 4 requests.
    page.textEditorFocusLost (page.headlineEditor);
    EXPECT_EQ (server.requestsTo ("registration/set_user_info/").size(), 4u);
}
}   // namespace user_profile_layout_test
