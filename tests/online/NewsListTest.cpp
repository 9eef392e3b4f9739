#include "AccountTestHelpers.h"
#include "online/NewsList.h"

using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

namespace
{
using NewsListTest = testing_helpers::AccountTest;

// Targets go into the JSON without escaping, so they must not contain quotes or backslashes. Every
// entry gets an action text as well as its link.
juce::String newsOf (const juce::StringArray& targets)
{
    juce::StringArray entries;
    for (int i = 0; i < targets.size(); ++i)
        entries.add ("{\"headline\": \"News " + juce::String (i) + "\", \"body\": \"Body\", \"action\": \"Go\", \"action_url\": \""
                     + targets[i] + "\"}");
    return "[" + entries.joinIntoString (",") + "]";
}

/** A news list whose entries' actions lead to the targets, in order, once it shows them all. */
std::unique_ptr<NewsList> listLeadingTo (StandInServer& server, const juce::StringArray& targets)
{
    // The answer has to be in place before the list is made, because nothing here asks for the
    // news separately.
    server.answerJson ("marketing/get_news/", newsOf (targets));
    auto list = std::make_unique<NewsList>();
    list->setBounds (0, 0, 380, 100);
    // A timeout is not reported here, so callers check the item count before they index the items.
    runMessageLoopUntil ([&] { return list->items.size() == targets.size(); }, testing_helpers::networkWaitMs);
    return list;
}
}   // namespace

TEST_F (NewsListTest, ThreeEntriesFillAListOf460AtTheAccountPanelsWidth)
{
    StandInServer server;
    // Only the first entry has a usable action: the second has none at all, and the third has a
    // link but an empty action text, which must hide the button too.
    server.answerJson ("marketing/get_news/",
                       R"([{"headline": "A", "body": "a", "action": "Open", "action_url": "https://example.com/a"},
                           {"headline": "B", "body": "b"},
                           {"headline": "C", "action": "", "action_url": "https://example.com/c"}])");
    NewsList list;
    list.setBounds (0, 0, 380, 100);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return list.items.size() == 3; }, testing_helpers::networkWaitMs));

    const auto request = server.requestsTo ("marketing/get_news/").front();
    EXPECT_EQ (request.fieldList(), "OS=OSX");
    // Items are 150 high with a gap of 2, so each starts 152 below the last: 2, 154, 306. The last
    // one ends at 456, inside the list's 460.
    const int tops[] = { 2, 154, 306 };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (list.items[i]->getBounds(), juce::Rectangle<int> (2, tops[i], 366, 150));
    EXPECT_EQ (list.getHeight(), 460);
    EXPECT_EQ (list.items[0]->entry["headline"].toString(), "A");

    testing_helpers::paintOf (list);
    // In an item of 366 by 150, the button ends at 356 and 145, which leaves 10 to the right and 5
    // below. The image box is 134 high with 8 above and below, filling the 150.
    EXPECT_TRUE (list.items[0]->actionButton.isVisible());
    EXPECT_EQ (list.items[0]->actionButton.getButtonText(), "Open");
    EXPECT_EQ (list.items[0]->actionButton.getBounds(), juce::Rectangle<int> (256, 120, 100, 25));
    EXPECT_FALSE (list.items[1]->actionButton.isVisible());
    EXPECT_FALSE (list.items[2]->actionButton.isVisible());
    EXPECT_EQ (list.items[0]->imageBox.getBounds(), juce::Rectangle<int> (8, 8, 134, 134));

    // Another change message rebuilds new items from the same answer; the list stays tall.
    // The old item is gone: a new one may well take its address, so its pointer proves nothing.
    juce::Component::SafePointer<juce::Component> first (list.items[0]);
    list.changeListenerCallback (&list.client);
    EXPECT_EQ (list.items.size(), 3);
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (list.getHeight(), 460);
}

TEST_F (NewsListTest, ActionsOpenOnlyWebPagesAndFetchArchivesOnlyFromTheService)
{
    StandInServer server;
    const auto serviceArchive = server.address ("packs/new.zip");
    server.answer ("packs/new.zip", 200, juce::MemoryBlock ("not a zip", 9));
    struct Case
    {
        juce::String target;
        juce::String launched;
        bool downloaded;
    };
    // A link ending in ".ZIP" is expected to open as a web page, while the lower-case ".zip" on
    // the same host does nothing. Text that is not a web address and a file link are ignored as
    // well; only the service's own archive is fetched.
    const Case cases[] = {
        { "https://example.com/news", "xdg-open https://example.com/news", false },
        { "https://example.com/x.ZIP", "xdg-open https://example.com/x.ZIP", false },
        { "$(touch p)", "", false },
        { "file:///etc/passwd", "", false },
        { "https://example.com/other.zip", "", false },
        { serviceArchive, "", true },
    };
    juce::StringArray targets;
    for (const auto& c : cases)
        targets.add (c.target);
    const auto list = listLeadingTo (server, targets);
    ASSERT_EQ (list->items.size(), targets.size());

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        // Cleared for each link, so the comparison sees only what this press launched.
        launched.clear();
        list->items[i]->buttonClicked (&list->items[i]->actionButton);
        EXPECT_EQ (launched.joinIntoString ("|"), cases[i].launched) << cases[i].target;
        if (cases[i].downloaded)
        {
            EXPECT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("packs/new.zip").size() == 1; }, testing_helpers::networkWaitMs));
        }
    }
    // Runs on a little longer, so that a second, late fetch would still be counted.
    testing_helpers::runMessageLoopFor (200);
    EXPECT_EQ (server.requestsTo ("packs/new.zip").size(), 1u);
    // Had "$(touch p)" reached a shell, it would have left a file named p in the working
    // directory.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("p").exists());
}

TEST_F (NewsListTest, AnArchiveIsFetchedOnlyOverTheServicesOwnSchemeHostAndPort)
{
    // Every link names the archive "packs/new.zip" on one of two stand-ins, so a fetch that should
    // not happen lands on a server that records it. The service itself is the last one made.
    StandInServer elsewhere;
    StandInServer server;
    const auto port = server.address ("").fromLastOccurrenceOf (":", false, false).upToFirstOccurrenceOf ("/", false, false);
    const auto plainRoot = server.address ("");
    server.answer ("packs/new.zip", 200, juce::MemoryBlock ("not a zip", 9));
    elsewhere.answer ("packs/new.zip", 200, juce::MemoryBlock ("not a zip", 9));

    struct Case
    {
        const char* what;
        juce::String serviceRoot, link;
        bool fetched;
    };
    // The fetched link comes last: once it has arrived, the others had their chance.
    const Case cases[] = {
        { "only the scheme differs", "https://127.0.0.1:" + port + "/", server.address ("packs/new.zip"), false },
        { "only the host differs", plainRoot, "http://localhost:" + port + "/packs/new.zip", false },
        { "only the port differs", plainRoot, elsewhere.address ("packs/new.zip"), false },
        { "same scheme, host and port", plainRoot, server.address ("packs/new.zip"), true },
    };
    juce::StringArray links;
    for (const auto& c : cases)
        links.add (c.link);
    const auto list = listLeadingTo (server, links);
    ASSERT_EQ (list->items.size(), links.size());

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        // The row's root applies only during the click and is put back at once, so the comparison
        // has to be made within the click.
        API_Adaptor::setRootAddress (cases[i].serviceRoot);
        list->items[i]->buttonClicked (&list->items[i]->actionButton);
        API_Adaptor::setRootAddress (plainRoot);
        EXPECT_TRUE (launched.isEmpty()) << cases[i].what;
    }
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! server.requestsTo ("packs/new.zip").empty(); }, testing_helpers::networkWaitMs));
    // Leaves time for an unwanted fetch that is slower than the permitted one to arrive before the
    // counts are taken.
    testing_helpers::runMessageLoopFor (300);
    EXPECT_EQ (server.requestsTo ("packs/new.zip").size(), 1u);
    EXPECT_TRUE (elsewhere.allRequests().empty());
}
