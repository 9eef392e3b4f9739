/*
 * Drives a complete search pane against a test server and a plugin with known presets. Text in the
 * search box updates the query in a client that the panes share, replaces the pane's result tree
 * and starts a search on a background thread, while answers from the server are merged into the
 * same tree. Tests therefore wait for the search or the client to finish before they read results
 * or count requests. Several feed answers straight into addOnlineResults, which makes their
 * content and order certain.
 */
#include "BrowserTestHelpers.h"

using namespace browser_testing;

namespace
{
using SearchPane = BrowserTest;

/** Counts how often a pane replaces its result tree: once per search. */
struct SearchCounter : juce::ValueTree::Listener
{
    // Keeps a reference to the pane's own tree object and not a copy, because a redirect is
    // reported only to listeners of the object that was assigned to. The pane must outlive the
    // counter.
    explicit SearchCounter (juce::ValueTree& t) : tree (t) { tree.addListener (this); }
    ~SearchCounter() override { tree.removeListener (this); }
    void valueTreeRedirected (juce::ValueTree&) override { ++searches; }
    juce::ValueTree& tree;
    int searches = 0;
};
}   // namespace

TEST_F (SearchPane, EachPaneSendsTheQueryOfItsPlugin)
{
    struct Case
    {
        juce::String name;
        bool samplePlayer;
        const char* path;
        const char* button;
        bool buttonShown;
    };
    // A sample player searches audio clips and shows the mode button; another plugin searches
    // presets and hides it, although its text is still set.
    for (const auto& c : { Case { "Vazezo Zurari", true, "audioclip/search_audio/", "Audio", true },
                           Case { "Fixture Synth", false, "presets/get_presets/", "Presets", false } })
    {
        SCOPED_TRACE (c.name);
        BrowsedPlugin p (c.name);
        p.isSamplePlayer = c.samplePlayer;
        // The log may already hold requests to this path, so only growth beyond the present count
        // shows that the new pane sent one. Building the pane is enough; nothing is typed.
        const auto before = server.requestsTo (c.path).size();
        SearchLayout pane (&p);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo (c.path).size() > before; }, networkWaitMs));
        if (juce::String (c.path).startsWith ("presets"))
        {
            EXPECT_EQ (server.requestsTo (c.path).back().field ("product_name"), c.name);
        }
        EXPECT_EQ (pane.modeButton.getButtonText(), c.button);
        EXPECT_EQ (pane.modeButton.isVisible(), c.buttonShown);
        waitForSearch (pane);
    }
}

TEST_F (SearchPane, LaysItselfOutWideOrNarrow)
{
    SearchLayout pane (&plugin);
    pane.setSize (601, 300);
    // A width of 601 is the first wide one and 600 the last narrow one. Here the table reaches
    // from x 156 to 596 and keeps 4 pixels free above and below: 300 - 8 = 292.
    EXPECT_EQ (pane.resultTable.getBounds(), juce::Rectangle<int> (156, 4, 440, 292));
    EXPECT_EQ (pane.searchBox.getBounds(), juce::Rectangle<int> (79, 4, 65, 20));

    pane.setSize (600, 300);
    EXPECT_FALSE (pane.resultTable.isVisible());
    EXPECT_EQ (pane.columns.getBounds(), juce::Rectangle<int> (0, 24, 600, 276));

    pane.setSize (442, 566);
    // In the narrow layout the box starts at a quarter of the width and is half as wide: 442 gives
    // 110 and 221. The button follows after a gap of 4, at 335, and the columns take the height
    // left below 24: 566 - 24 = 542.
    EXPECT_EQ (pane.searchBox.getBounds(), juce::Rectangle<int> (110, 0, 221, 20));
    EXPECT_EQ (pane.columns.getBounds(), juce::Rectangle<int> (0, 24, 442, 542));
    EXPECT_EQ (pane.modeButton.getBounds(), juce::Rectangle<int> (335, 0, 40, 20));
    EXPECT_FALSE (pane.resultTable.isVisible());

    pane.setSize (900, 300);   // once narrow, the table stays hidden and the columns stay put
    EXPECT_FALSE (pane.resultTable.isVisible());
    EXPECT_EQ (pane.columns.getBounds(), juce::Rectangle<int> (0, 24, 442, 542));
    waitForSearch (pane);
}

TEST_F (SearchPane, TwoPanesShareOneQuery)
{
    BrowsedPlugin player ("Vazezo Zurari");
    SearchLayout first (&plugin);
    EXPECT_EQ (client().currentSearch.productName, "Fixture Synth");
    EXPECT_EQ (client().currentSearch.searchType, SearchParameters::productPresets);
    SearchLayout second (&player);
    EXPECT_EQ (first.libraryClient, second.libraryClient);
    // Merely creating the second pane replaces the query the first one had set up, since both hold
    // the same client. Code that reads currentSearch cannot assume that its own pane wrote it
    // last.
    EXPECT_EQ (client().currentSearch.productName, "Vazezo Zurari");
    EXPECT_EQ (client().currentSearch.searchType, SearchParameters::audioClips);
    type (second, "drums");
    EXPECT_EQ (first.libraryClient->currentSearch.searchText, "drums");
    waitForSearch (first);
}

TEST_F (SearchPane, SearchBoxClearsAndPlaceholders)
{
    SearchLayout pane (&plugin);
    pane.setSize (442, 566);
    waitForSearch (pane);
    // Attached only after the pane's opening search is over, so the count starts from 0 with the
    // first action below.
    SearchCounter counter (pane.results);

    // A first click on the placeholder makes room for typing and tells nobody.
    auto& box = pane.searchBox;
    box.mouseDown (control_testing::mouseEvent (box, { 10, 10 }, { 10, 10 }));
    // The single space makes the box look empty while still counting as the placeholder, so no
    // search is started.
    EXPECT_EQ (box.getText(), " ");
    EXPECT_EQ (counter.searches, 0);

    type (pane, "drums");
    EXPECT_EQ (counter.searches, 1);
    EXPECT_EQ (client().currentSearch.searchText, "drums");

    // The right-hand square clears: the pane hears "search" twice and searches once.
    box.mouseDown (control_testing::mouseEvent (box, { (float) box.getWidth() - 5, 10 }, { (float) box.getWidth() - 5, 10 }));
    waitForSearch (pane);
    EXPECT_EQ (box.getText(), "search");
    EXPECT_EQ (counter.searches, 2);
    EXPECT_TRUE (client().currentSearch.searchText.isEmpty());

    // The placeholder is recognised whatever its case, and the query is empty already, so the
    // count stays at 2.
    type (pane, "SEARCH");   // already clear: no search
    EXPECT_EQ (counter.searches, 2);

    // Any text that contains "search" counts as the placeholder, so "research" does too, as does
    // text made only of spaces. Such text does not become a query.
    for (auto [text, placeholder] : { std::pair<const char*, bool> { "research", true }, { "   ", true }, { "drums", false } })
        EXPECT_EQ (SearchBox::showsPlaceholder (text), placeholder) << text;
}

TEST_F (SearchPane, TypingResetsPageAndPackBeforeSearching)
{
    SearchLayout pane (&plugin);
    // These values stand for a query that has moved on to a later page within one pack. A new text
    // must drop them, or it would search only that pack and start at page 4.
    client().currentSearch.page = 4;
    client().currentSearch.packId = 9;
    client().currentSearch.packName = "Bass";
    type (pane, "bass");
    EXPECT_EQ (client().currentSearch.page, 1);
    EXPECT_EQ (client().currentSearch.packId, -1);
    EXPECT_TRUE (client().currentSearch.packName.isEmpty());
}

TEST_F (SearchPane, LocalSearchFilesMatchesByPack)
{
    struct Case
    {
        const char* text;
        const char* packs;
        const char* all;
    };
    SearchLayout pane (&plugin);
    // The placeholder lists everything. Other text is matched without regard to case and as one
    // piece, so "deep bass" finds Bass 1 but "bass deep" finds nothing. It is also compared with
    // more than names and packs, as "ba" finds Keys 1. Without a match there are no packs at all,
    // not even "All".
    for (const auto& c : { Case { "search", "All|Bass|Keys|User|Foo|Elsewhere", "Bass 1|Bass 2|Keys 1|Keys 2|Loose|Hit" },
                           Case { "ba", "All|Bass|Keys", "Bass 1|Bass 2|Keys 1" },
                           Case { "GLASS", "All|Keys", "Keys 2" },
                           Case { "deep bass", "All|Bass", "Bass 1" },
                           Case { "bass deep", "", "" } })
    {
        SCOPED_TRACE (c.text);
        type (pane, c.text);
        EXPECT_EQ (packsOf (pane.results), c.packs);
        EXPECT_EQ (entriesOf (pane.results, "All"), c.all);
    }
    type (pane, "search");
    EXPECT_EQ (entriesOf (pane.results, "Bass"), "Bass 1|Bass 2");
    EXPECT_EQ (entriesOf (pane.results, "Foo"), "Hit");
    // A preset that has no pack of its own is filed under "User".
    EXPECT_EQ (entriesOf (pane.results, "User"), "Loose");
}

TEST_F (SearchPane, SameNamedPresetsWithoutIdAppearOnce)
{
    // "bass 1" differs from the existing "Bass 1" only in case and has no id to tell it apart, so
    // the first one stays and this one is dropped. "Bass 3" is new and is added to both lists.
    plugin.addPreset ("bass 1", "Bass");
    plugin.addPreset ("Bass 3", "Bass");
    SearchLayout pane (&plugin);
    type (pane, "bass");
    EXPECT_EQ (entriesOf (pane.results, "Bass"), "Bass 1|Bass 2|Bass 3");
    EXPECT_EQ (entriesOf (pane.results, "All"), "Bass 1|Bass 2|Bass 3");
}

TEST_F (SearchPane, APackNamedOtherThanItsProperFormIsFiledOnce)
{
    plugin.addPreset ("Low 1", "low_end");
    plugin.addPreset ("Low 2", "low_end");
    SearchLayout pane (&plugin);
    type (pane, "low");
    // The pack keeps its name as spelled, and the second preset finds the node made for the first
    // instead of adding another.
    EXPECT_EQ (packsOf (pane.results), "All|low_end");
    EXPECT_EQ (entriesOf (pane.results, "low_end"), "Low 1|Low 2");
}

TEST_F (SearchPane, OnlinePresetsMergeIntoTheLocalResults)
{
    // The id given to the local preset is what ties it to the online record with id 11. That
    // record then updates the existing entry, as the new title shows, while id 12 is unknown and
    // is appended.
    plugin.presetsTree.getChildWithProperty ("name", "Bass 1").setProperty ("id", 11, nullptr);
    SearchLayout pane (&plugin);
    type (pane, "search");

    juce::ValueTree answer ("response");
    juce::ValueTree presets ("presets");
    presets.appendChild (juce::ValueTree ("object", { { "id", 11 }, { "name", "Bass 1" }, { "pack", "Bass" }, { "title", "Renamed" } }), nullptr);
    presets.appendChild (juce::ValueTree ("object", { { "id", 12 }, { "name", "Online Only" }, { "pack", "Bass" } }), nullptr);
    answer.appendChild (presets, nullptr);
    pane.addOnlineResults (answer);

    EXPECT_EQ (entriesOf (pane.results, "Bass"), "Bass 1|Bass 2|Online Only");
    const juce::ScopedLock sl (_searchLock);
    // "Bass 1" is the first entry under "All", so child 0 is the one the online record was merged
    // into.
    const auto entry = pane.results.getChildWithName ("packs").getChildWithProperty ("name", "All").getChildWithName ("presets").getChild (0);
    EXPECT_EQ (entry["title"].toString(), "Renamed");
    // Only clip answers mark the results with a search type; an answer with presets leaves the
    // property unset.
    EXPECT_FALSE (pane.results.hasProperty ("searchtype"));
}

TEST_F (SearchPane, PagingAsksFurtherPagesUpToTwenty)
{
    SearchLayout pane (&plugin);
    waitForSearch (pane);
    // The pane's opening query must have reached the server before the requests are counted, or
    // its page would turn up among those asked for below.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! server.requestsTo ("presets/get_presets/").empty(); }, networkWaitMs));

    // Feeds answers that hold nothing but page numbers and returns the pages the pane then asked
    // for. The shared query goes back to page 1 first, because the previous run has moved it on.
    const auto pagesAskedWhileFeeding = [&] (int pages, int feedUpTo) {
        const auto before = server.requestsTo ("presets/get_presets/").size();
        client().currentSearch.page = 1;
        for (int page = 1; page <= feedUpTo; ++page)
        {
            juce::ValueTree answer ("response");
            answer.appendChild (juce::ValueTree ("pagination", { { "page", page }, { "pages", pages } }), nullptr);
            pane.addOnlineResults (answer);
        }
        // Requests may still be about to start, so the loop runs for a while before the client is
        // required to be idle. A page too many would then be in the log.
        testing_helpers::runMessageLoopFor (300);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return client().getNumOutstandingRequests() == 0 && ! client().isThreadRunning(); }, networkWaitMs));
        juce::StringArray asked;
        const auto all = server.requestsTo ("presets/get_presets/");
        for (size_t i = before; i < all.size(); ++i)
            asked.add (all[i].field ("page"));
        return asked.joinIntoString (",");
    };

    // Answers 1 and 2 of 3 each ask for the next page, and the last asks for none. With 50 pages
    // the asking ends at page 20, although 25 answers are fed.
    EXPECT_EQ (pagesAskedWhileFeeding (3, 3), "2,3");
    EXPECT_EQ (pagesAskedWhileFeeding (50, 25), "2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
}

TEST_F (SearchPane, ClipAnswersFileClipsOnceUnderTheirPacks)
{
    BrowsedPlugin player ("Vazezo Zurari");
    SearchLayout pane (&player);
    waitForSearch (pane);

    // Each page holds the same two clips, so feeding it twice shows that a clip whose id is
    // already listed is not added again.
    const auto clipPage = [] (int page) {
        juce::ValueTree answer ("response");
        juce::ValueTree clips ("clips");
        clips.appendChild (juce::ValueTree ("object", { { "id", 1 }, { "name", "Kick" } }), nullptr);
        clips.appendChild (juce::ValueTree ("object", { { "id", 2 }, { "name", "Snare" }, { "pack", "Drums" } }), nullptr);
        answer.appendChild (clips, nullptr);
        answer.appendChild (juce::ValueTree ("pagination", { { "page", page }, { "pages", 1 } }), nullptr);
        return answer;
    };
    pane.addOnlineResults (clipPage (1));
    pane.addOnlineResults (clipPage (2));

    EXPECT_EQ (pane.results["searchtype"].toString(), "clips");
    // "All" comes first and the other packs follow in the order their clips arrive. Kick names no
    // pack and goes to "User", ahead of Snare's "Drums".
    EXPECT_EQ (packsOf (pane.results), "All|User|Drums");
    EXPECT_EQ (entriesOf (pane.results, "All"), "Kick|Snare");
    EXPECT_EQ (entriesOf (pane.results, "User"), "Kick");
}

TEST_F (SearchPane, APackRecordReplacesItsPackNode)
{
    SearchLayout pane (&plugin);
    type (pane, "search");
    // The client must be idle, so that no answer still on its way replaces the one saved by hand.
    waitForClient();
    client().saveResponse (API_Adaptor::endpoint ("presets/get_pack/"), R"({"name":"Bass","id":5,"producer":"Zed"})");
    // Calling the listener directly stands in for the client's change message, so the pane handles
    // the saved pack record at once. The record finds its node by the name "Bass".
    pane.changeListenerCallback (&client());
    const juce::ScopedLock sl (_searchLock);
    const auto bass = pane.results.getChildWithName ("packs").getChildWithProperty ("name", "Bass");
    EXPECT_EQ (bass["producer"].toString(), "Zed");
    EXPECT_EQ ((int) bass["id"], 5);
}

TEST_F (SearchPane, TheTablesDoubleClickLoadsTheFocusedPreset)
{
    SearchLayout pane (&plugin);
    waitForSearch (pane);
    // The true makes the table send its change message, as a double click does, and the pane
    // answers by loading the focused preset. The message arrives later, hence the wait.
    pane.resultTable.setFocusedItem (juce::ValueTree ("Preset", { { "name", "Keys 1" } }), true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return plugin.loads.size() == 1; }));
    EXPECT_EQ (plugin.loads[0], "Keys 1");
    pane.resultTable.setFocusedItem (juce::ValueTree ("Preset", { { "name", "Keys 2" } }), false);
    // With false no message is sent. The loop runs for 100 ms so that a load started by mistake
    // would be seen.
    testing_helpers::runMessageLoopFor (100);
    EXPECT_EQ (plugin.loads.size(), 1);
}
