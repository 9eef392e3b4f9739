/*
 * Exercises a view of two columns that mirrors a result tree, with pack tiles in one and the
 * selected pack's presets in the other. Most tests append packs to a tree the view listens to,
 * under the search lock, and then run the message loop, because the view builds its items from
 * posted messages. Mouse events are then handed to the view with a tile or row as their component,
 * and the outcome is read from the selection, the test server's requests or the loads the plugin
 * records. The last test needs no plugin or server and covers free helper functions.
 */
#include "BrowserTestHelpers.h"

using namespace browser_testing;
using control_testing::mouseEvent;

namespace
{
using SearchColumns = BrowserTest;

// An id of -1 means none: the property is left out altogether instead of being stored as -1.
juce::ValueTree packNode (const juce::String& name, int id = -1)
{
    juce::ValueTree pack ("pack", { { "name", name } });
    if (id != -1)
        pack.setProperty ("id", id, nullptr);
    return pack;
}

juce::ValueTree entry (const juce::String& name, juce::NamedValueSet extra = {})
{
    juce::ValueTree e ("Preset", { { "name", name } });
    for (const auto& v : extra)
        e.setProperty (v.name, v.value, nullptr);
    return e;
}

/** Columns over a result tree of their own, 400 x 500. */
struct Columns
{
    explicit Columns (InternalPlugin* p) : cols (p)
    {
        cols.setResults (tree);
        // Listeners belong to this ValueTree object and not to the data it refers to. Assigning
        // another tree to the member therefore still reaches the view, as a redirect.
        tree.addListener (&cols);
        cols.setBounds (0, 0, 400, 500);
    }
    // The view is declared after the tree and so destroyed first; it must be unregistered before
    // the tree loses a live listener.
    ~Columns() { tree.removeListener (&cols); }

    // The pack is attached before its entries, so the view hears of each addition. The lock covers
    // them all, so another thread that takes it finds no half-filled pack.
    juce::ValueTree addPack (juce::ValueTree pack, std::initializer_list<juce::ValueTree> entries)
    {
        const juce::ScopedLock sl (_searchLock);
        tree.getOrCreateChildWithName ("packs", nullptr).appendChild (pack, nullptr);
        auto list = pack.getOrCreateChildWithName ("presets", nullptr);
        for (auto e : entries)
            list.appendChild (e, nullptr);
        return pack;
    }

    juce::ValueTree tree { "Results" };
    SearchCols cols;
};
}   // namespace

TEST_F (SearchColumns, LayOutTilesAndRowsByTheirCounts)
{
    struct Case
    {
        int tiles, rows;
        bool oneSelected;
        int packHeight, buttonY, presetHeight;
    };
    // The pack column is 16 high plus 102 for each tile, and a selected tile adds 100: three tiles
    // with one selected give 16 + 306 + 100 = 422. Preset rows take 24 each below a margin of 8,
    // so three rows put the button at 80, and the column ends 36 below that, at 116.
    for (const auto& c : { Case { 0, 0, false, 16, 8, 44 }, Case { 3, 3, true, 422, 80, 116 }, Case { 2, 1, false, 220, 32, 68 } })
    {
        SearchCols cols (&plugin);
        auto& packs = cols.packColumn;
        for (int i = 0; i < c.tiles; ++i)
        {
            auto* tile = packs.items.add (new SearchCols::PackColumn::PackItem (packNode ("P" + juce::String (i)), nullptr));
            tile->selected = c.oneSelected && i == 0;
            packs.addAndMakeVisible (tile);
        }
        // The height passed in is not kept: the column sets its own from its tiles, which is why
        // they are added first. The same goes for the 10 given to the preset column.
        packs.setBounds (0, 0, 200, 50);
        EXPECT_EQ (packs.getHeight(), c.packHeight);
        if (c.tiles > 0)
        {
            EXPECT_EQ (packs.items[0]->getHeight(), c.oneSelected ? 200 : 100);
        }

        juce::ValueTree list ("presets");
        for (int i = 0; i < c.rows; ++i)
            list.appendChild (entry ("R" + juce::String (i)), nullptr);
        cols.presetColumn.setBounds (0, 0, 180, 10);
        cols.presetColumn.setPresets (list);
        EXPECT_EQ (cols.presetColumn.loadMoreButton.getY(), c.buttonY);
        EXPECT_EQ (cols.presetColumn.getHeight(), c.presetHeight);
    }
}

TEST_F (SearchColumns, FollowTheResultTreeAndSelectTheFirstPack)
{
    Columns c (&plugin);
    c.addPack (packNode ("All"), { entry ("A"), entry ("B") });
    c.addPack (packNode ("Bass", 5), { entry ("A") });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return c.cols.packColumn.items.size() == 2; }));
    // The tiles can appear before the preset rows do, so the messages still waiting are run before
    // the selection's rows are counted.
    testing_helpers::runPostedMessages();
    EXPECT_EQ (c.cols.packColumn.selectedPack["name"].toString(), "All");
    EXPECT_EQ (c.cols.presetColumn.items.size(), 2);

    // One title added twice to the shown list makes one row.
    {
        const juce::ScopedLock sl (_searchLock);
        auto list = c.cols.packColumn.selectedPack.getChildWithName ("presets");
        list.appendChild (entry ("C", { { "title", "Same" } }), nullptr);
        list.appendChild (entry ("D", { { "title", "Same" } }), nullptr);
    }
    testing_helpers::runPostedMessages();
    // Two rows were there and two entries came in, but rows with the same title count once,
    // although the names C and D differ: 2 + 1 = 3.
    EXPECT_EQ (c.cols.presetColumn.items.size(), 3);

    // A new search empties both columns.
    c.tree = juce::ValueTree ("Results");
    // No messages are run after the tree is replaced, so the view has to empty itself during the
    // assignment. Otherwise its items would go on showing the old search.
    EXPECT_EQ (c.cols.packColumn.items.size(), 0);
    EXPECT_EQ (c.cols.presetColumn.items.size(), 0);
}

TEST_F (SearchColumns, ATileClickSearchesItsPackAndScrollsToTheTop)
{
    client().currentSearch.searchType = SearchParameters::productPresets;
    client().currentSearch.productName = plugin.getName();
    Columns c (&plugin);
    c.addPack (packNode ("All"), {});
    c.addPack (packNode ("Bass", 5), { entry ("A"), entry ("B") });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return c.cols.packColumn.items.size() == 2; }));
    // Selecting the first pack may itself cause requests. They have to be finished before the
    // count is taken, or one of them could pass for the click's request.
    waitForClient();
    const auto before = server.requestsTo ("presets/get_presets/").size();

    c.cols.presetViewport.getVerticalScrollBar().setCurrentRangeStart (40.0);
    auto* tile = c.cols.packColumn.items[1];
    // The view receives the event itself, with the tile as its component, and works out from that
    // which pack was clicked.
    c.cols.mouseDown (mouseEvent (*tile, { 5, 5 }, { 5, 5 }));
    EXPECT_EQ (c.cols.packColumn.selectedPack["name"].toString(), "Bass");
    // The pack's two known entries are shown at once, before the server has answered.
    EXPECT_EQ (c.cols.presetColumn.items.size(), 2);
    EXPECT_EQ (c.cols.presetViewport.getVerticalScrollBar().getCurrentRangeStart(), 0.0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("presets/get_presets/").size() > before; }, networkWaitMs));
    // The earlier count is also the index of the first request made after the click, and it must
    // carry the id of "Bass".
    EXPECT_EQ (server.requestsTo ("presets/get_presets/")[before].field ("pack_id"), "5");
}

TEST_F (SearchColumns, ARowClickInItsLastPixelsDownloadsAMissingAsset)
{
    Columns c (&plugin);
    const auto link = server.address ("media/browser-test/clip_p.mp3");
    server.answer ("media/browser-test/clip_p.mp3", 200, juce::MemoryBlock ("abc", 3));
    c.addPack (packNode ("All"), { entry ("A", { { "preview_link", link } }) });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return c.cols.presetColumn.items.size() == 1; }));
    auto* row = c.cols.presetColumn.items[0];
    const auto w = (float) row->getWidth();
    ASSERT_GT (w, 40.0f);

    // The download zone starts just past the width less 20. In a row 180 wide, a click at 160 only
    // selects it and a click at 161 also downloads.
    c.cols.mouseDown (mouseEvent (*row, { w - 20, 5 }, { w - 20, 5 }));   // not yet in the zone
    // That nothing is requested can only be shown by waiting: a wrongly started download gets 200
    // ms to reach the server.
    testing_helpers::runMessageLoopFor (200);
    EXPECT_TRUE (server.requestsTo ("media/browser-test/clip_p.mp3").empty());
    EXPECT_TRUE (row->selected);

    c.cols.mouseDown (mouseEvent (*row, { w - 19, 5 }, { w - 19, 5 }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! server.requestsTo ("media/browser-test/clip_p.mp3").empty(); }, networkWaitMs));
    waitForClient();
    // The downloaded file has to go, or the asset would no longer be missing the next time the
    // test runs.
    getLocalFileForDownload (juce::URL (link)).getParentDirectory().deleteRecursively();
}

TEST_F (SearchColumns, ADoubleClickLoadsByTheSearchKind)
{
    const auto wav = downloadDirectory.getChildFile ("browser-test").getChildFile ("loop.wav");
    wav.getParentDirectory().createDirectory();
    wav.replaceWithText ("RIFF");
    Columns c (&plugin);
    c.addPack (packNode ("All"), { entry ("Keys 1"), entry ("loop", { { "path", wav.getFullPathName() } }) });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return c.cols.presetColumn.items.size() == 2; }));

    // The kind of search is read at the moment of the click, so the same view loads a preset by
    // name here and an audio file by its path after the next change.
    client().currentSearch.searchType = SearchParameters::productPresets;
    c.cols.mouseDoubleClick (mouseEvent (*c.cols.presetColumn.items[0], { 5, 5 }, { 5, 5 }, {}, false, 2));
    EXPECT_EQ (plugin.loads, juce::StringArray ("Keys 1"));

    client().currentSearch.searchType = SearchParameters::audioClips;
    c.cols.mouseDoubleClick (mouseEvent (*c.cols.presetColumn.items[1], { 5, 5 }, { 5, 5 }, {}, false, 2));
    EXPECT_EQ (plugin.audio, juce::StringArray (wav.getFullPathName()));
    wav.getParentDirectory().deleteRecursively();
}

TEST (BrowserHelpers, AssetAddressesAndInspection)
{
    juce::ValueTree node ("Preset");
    EXPECT_TRUE (getAssetURL (node).toString (false).isEmpty());
    juce::ValueTree asset ("asset", { { "download_link", "https://x/a.wav" }, { "preview_link", "https://x/a_p.mp3" } });
    node.appendChild (asset, nullptr);
    // With no link of its own the node falls back on its child, where the download link wins over
    // the preview link. Below, the node's own preview link wins even over the child's download
    // link.
    EXPECT_EQ (getAssetURL (node).toString (false), "https://x/a.wav");
    node.setProperty ("preview_link", "https://x/own_p.mp3", nullptr);
    EXPECT_EQ (getAssetURL (node).toString (false), "https://x/own_p.mp3");

    const auto menu = makeInspectionMenu (node);
    juce::PopupMenu::MenuItemIterator items (menu);
    juce::StringArray texts;
    while (items.next())
        texts.add (items.getItem().text + (items.getItem().subMenu != nullptr ? " >" : ""));
    // Child nodes come first, as submenus, followed by the node's own properties as name and
    // value.
    EXPECT_EQ (texts.joinIntoString ("|"), "asset >|preview_link : https://x/own_p.mp3");

    juce::Component narrow;
    narrow.setSize (7, 40);
    // The image starts out fully transparent, so zero alpha everywhere means that paintBorder drew
    // nothing on a component only 7 pixels wide.
    juce::Image image (juce::Image::ARGB, 7, 40, true);
    juce::Graphics g (image);
    paintBorder (g, &narrow);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}
