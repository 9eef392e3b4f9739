/*
 * Checks the profile card: which tree properties it shows, when its fields can be edited, what
 * losing the headline's focus does, and how it lays itself out. A card is fed either directly
 * through setUser() or by an answer to its own client's request, which arrives only while the
 * message loop runs. The signed-in user's id in the shared state decides whether a card is the own
 * one, so tests that need an own card sign in first.
 */
#include "AccountTestHelpers.h"
#include "online/UserInfoBox.h"

using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

namespace
{
using ProfileCard = testing_helpers::AccountTest;

juce::ValueTree userTree (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree tree ("response");
    for (const auto& [key, value] : properties)
        tree.setProperty (key, value, nullptr);
    return tree;
}
}   // namespace

TEST_F (ProfileCard, ShowsAUserReadOnlyUnlessItsUserIdIsTheSignedInOne)
{
    signIn (5);
    struct Case
    {
        const char* name;
        juce::ValueTree tree;
        const char* shownName;
        const char* shownHeadline;
        bool own;
        bool headlineVisible;
    };
    // A missing headline shows "-". An empty one hides the field on another user's card but keeps
    // it visible on the own card. The third row has id 5 and userId 9 and counts as foreign:
    // ownership goes by userId alone.
    const Case cases[] = {
        { "label beats name", userTree ({ { "label_name", "Label" }, { "name", "Name" }, { "userId", 9 } }), "Label", "-", false, true },
        { "name", userTree ({ { "name", "Name" }, { "headline", "Hi" }, { "userId", 9 } }), "Name", "Hi", false, true },
        { "id matches, userId does not", userTree ({ { "name", "N" }, { "id", 5 }, { "userId", 9 }, { "headline", "" } }), "N", "", false, false },
        { "own", userTree ({ { "name", "Me" }, { "userId", 5 }, { "headline", "" } }), "Me", "", true, true },
    };
    for (const auto& c : cases)
    {
        UserInfoBox card;
        card.setUser (c.tree);
        EXPECT_EQ (card.nameField.getText(), c.shownName) << c.name;
        EXPECT_EQ (card.headlineField.getText(), c.shownHeadline) << c.name;
        EXPECT_EQ (card.nameField.isEnabled(), c.own) << c.name;
        EXPECT_EQ (card.headlineField.isEnabled(), c.own) << c.name;
        EXPECT_EQ (card.headlineField.isVisible(), c.headlineVisible) << c.name;
        // The picture follows "id", not "userId": the third row gives 5, the others have no id and
        // give -1.
        EXPECT_EQ (card.imageBox.getUserId(), (int) c.tree.getProperty ("id", -1)) << c.name;
    }
}

TEST_F (ProfileCard, TheOwnHeadlinesFocusLossKeepsSavesAndSendsIt)
{
    StandInServer server;
    server.answerJson ("registration/set_user_info/", "{}");
    signIn (5, "me@example.com");
    UserInfoBox card;
    card.setUser (shared->userData);
    ASSERT_TRUE (card.isOwnCard());

    card.headlineField.setText ("Making loops", false);
    // setText() with false sends no change notice, so this direct call is what triggers the saving
    // and sending.
    card.textEditorFocusLost (card.headlineField);
    EXPECT_EQ (shared->userData["userHeadline"].toString(), "Making loops");
    juce::MemoryBlock bytes;
    MySharedData::getUserDataFile().loadFileAsData (bytes);
    EXPECT_EQ (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize())["userHeadline"].toString(), "Making loops");
    const auto sent = server.requestsTo ("registration/set_user_info/");
    ASSERT_EQ (sent.size(), 1u);
    // The whole field list is compared, so the name must not travel along.
    EXPECT_EQ (sent[0].fieldList(), "user_email=me@example.com&headline=Making loops");

    // Another user's card sends nothing.
    UserInfoBox other;
    other.setUser (userTree ({ { "userId", 9 } }));
    other.textEditorFocusLost (other.headlineField);
    EXPECT_EQ (server.requestsTo ("registration/set_user_info/").size(), 1u);
}

TEST_F (ProfileCard, ShowsTheProfileItsOwnerAskedForAndLaysItselfOut)
{
    StandInServer server;
    server.answerJson ("registration/get_user_info/", R"({"label_name": "Vendor", "headline": "Presets", "url": "https://v.example.com", "id": 7, "userId": 7})");
    UserInfoBox card;
    card.setBounds (0, 0, 292, 100);
    EXPECT_EQ (card.imageBox.getBounds(), juce::Rectangle<int> (4, 4, 92, 92));
    // The picture takes the height less a margin of 4 on both sides, 100 - 8 = 92, and the text
    // starts at 4 + 92 + 4 = 100.
    EXPECT_EQ (card.nameField.getBounds(), juce::Rectangle<int> (100, 4, 187, 20));
    EXPECT_EQ (card.headlineField.getBounds(), juce::Rectangle<int> (100, 29, 187, 20));
    EXPECT_FALSE (card.urlField.isVisible());

    card.client.getUserInfo (7, false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return card.nameField.getText() == "Vendor"; }, testing_helpers::networkWaitMs));
    EXPECT_EQ (card.headlineField.getText(), "Presets");
    EXPECT_FALSE (card.nameField.isEnabled());

    // At a height of 40 the picture fills the full height without a margin, and the name gets 40 -
    // 8 = 32.
    card.setBounds (0, 0, 200, 40);
    EXPECT_EQ (card.imageBox.getBounds(), juce::Rectangle<int> (0, 0, 40, 40));
    EXPECT_EQ (card.nameField.getBounds(), juce::Rectangle<int> (44, 4, 152, 32));
}
