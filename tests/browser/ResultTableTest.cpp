// The result table with its cells and their administration menu: columns, sorting, focus,
// paging, drags, cell texts, asset addresses and the curator's requests.
#include "BrowserTestHelpers.h"
#include "../library/LibraryTestHelpers.h"
#include "browser/CellComponent.h"
#include "browser/ValueTreeTable.h"
#include "library/AudioPlayer.h"

#include <thread>

using namespace browser_testing;
using control_testing::mouseEvent;

namespace
{
using ResultTable = BrowserTest;

// Properties go in one by one, so the node keeps the order in which they are listed. The tests on
// derived columns and on the menu's information items rely on that order.
juce::ValueTree row (juce::NamedValueSet properties)
{
    juce::ValueTree node ("row");
    for (const auto& p : properties)
        node.setProperty (p.name, p.value, nullptr);
    return node;
}

juce::ValueTree rowsNamed (juce::StringArray names)
{
    juce::ValueTree tree ("rows");
    for (const auto& n : names)
        tree.appendChild (row ({ { "name", n } }), nullptr);
    return tree;
}

// Joins the names in tree order, so a single string comparison checks both which rows there are
// and how they are sorted.
juce::String namesOf (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (const auto& r : tree)
        names.add (r["name"].toString());
    return names.joinIntoString (",");
}

// Change messages are delivered later from the message loop, and several pending ones merge into
// one callback. The count is therefore meaningful only after the posted messages have run.
struct ChangeCount : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
}   // namespace

TEST_F (ResultTable, ColumnsTakeTitlesAndWidthsFromTheirNamesOrTheFirstRow)
{
    ValueTreeTable table { juce::ValueTree ("rows") };
    auto& header = table.table.getHeader();
    EXPECT_EQ (header.getNumColumns (false), 0);

    // Column ids count from 1 in the order of the names. The expected titles show that a trailing
    // "_name" is dropped ("user_name" becomes "user") and that "_id" gets an empty title, hence
    // the bar at the end of the joined string.
    table.setColumnNames ({ "name", "user_name", "pack_name", "x", "_id" });
    juce::StringArray titles;
    for (int id = 1; id <= 5; ++id)
        titles.add (header.getColumnName (id));
    EXPECT_EQ (titles.joinIntoString ("|"), "name|user|pack|x|");
    for (const auto& [id, target] : { std::pair { 1, 120 }, { 2, 65 }, { 3, 70 } })
    {
        // The set widths hold only within each column's own limits (its minimum is its computed width).
        const int w = header.getColumnWidth (id);
        // The header may raise a width to the column's minimum, which depends on the text
        // measured, so for these columns only "at least the target, at most 250" can be asked.
        EXPECT_TRUE (w == target || w > target) << id;
        EXPECT_LE (w, 250) << id;
    }
    EXPECT_EQ (header.getColumnWidth (1), 120);

    // An empty tree gets columns from its first child, the last property first.
    ValueTreeTable fromRow { juce::ValueTree ("rows") };
    // The table listens to its tree, so appending the first row is enough to create the columns,
    // with no call to setColumnNames. No messages are run in between: on the message thread the
    // columns are there at once.
    fromRow.dataTree.appendChild (row ({ { "name", "a" }, { "producer", "b" } }), nullptr);
    auto& rowHeader = fromRow.table.getHeader();
    ASSERT_EQ (rowHeader.getNumColumns (false), 2);
    // Display order and ids differ here. "producer", the last property, stands first, while the
    // cell fetched below with column id 1 belongs to "name".
    EXPECT_EQ (rowHeader.getColumnName (rowHeader.getColumnIdOfIndex (0, false)), "producer");
    EXPECT_EQ (fromRow.getNumRows(), 1);

    // Cells kept across new columns show the new columns.
    fromRow.setSize (300, 100);
    // Cell components exist only for rows that are laid out, so the table needs a size and an
    // update before getCellComponent can return one.
    fromRow.table.updateContent();
    ASSERT_NE (dynamic_cast<CellComponent*> (fromRow.table.getCellComponent (1, 0)), nullptr);
    EXPECT_EQ (dynamic_cast<CellComponent*> (fromRow.table.getCellComponent (1, 0))->property, "name");
    fromRow.setColumnNames ({ "title", "name" });
    // No update is asked for between the new names and this lookup, so setColumnNames itself must
    // leave the cells showing the right property: id 1 changes from "name" to "title".
    auto* cell = dynamic_cast<CellComponent*> (fromRow.table.getCellComponent (1, 0));
    ASSERT_NE (cell, nullptr);
    EXPECT_EQ (cell->property, "title");
}

TEST_F (ResultTable, RowsSortNaturallyIgnoringCaseAndTheLoadMenuTieBreaksByTitle)
{
    ValueTreeTable table (rowsNamed ({ "a10", "B", "A2", "a1" }));
    table.setColumnNames ({ "name" });
    for (int twice = 0; twice < 2; ++twice)
    {
        // The pass with the forward flag set and the pass with it cleared expect the same order.
        // "A2" before "a10" shows digits compared as numbers, and "B" after all the a's shows that
        // case is ignored.
        table.sortOrderChanged (1, twice == 0);
        EXPECT_EQ (namesOf (table.dataTree), "a1,A2,a10,B");
    }

    struct Case
    {
        juce::ValueTree a, b;
        ValueTreeSorter sorter;
        int sign;
    };
    // In the first case "x" equals "X", so the titles decide, and t2 comes before t10 by number.
    // In the second the artists differ and the title is not needed. The last three expect 0: a tie
    // without a second column, a node lacking the property, and a sorter without any columns.
    for (const auto& c : { Case { row ({ { "artist", "x" }, { "title", "t2" } }), row ({ { "artist", "X" }, { "title", "t10" } }), { "artist", "title" }, -1 },
                           Case { row ({ { "artist", "b" } }), row ({ { "artist", "a" } }), { "artist", "title" }, 1 },
                           Case { row ({ { "artist", "a" }, { "title", "z" } }), row ({ { "artist", "a" }, { "title", "a" } }), { "artist", {} }, 0 },
                           Case { juce::ValueTree ("empty"), row ({ { "artist", "a" } }), { "artist", {} }, 0 },
                           Case { row ({ { "artist", "a" } }), row ({ { "artist", "b" } }), {}, 0 } })
    {
        // Only the sign of a comparison carries meaning, so the result is reduced to -1, 0 or 1
        // before it is compared.
        const int r = c.sorter.compareElements (c.a, c.b);
        EXPECT_EQ ((r > 0) - (r < 0), c.sign) << c.a.toXmlString();
    }
}

TEST_F (ResultTable, ADoubleClickSendsOneChangeMessageAndFocusKeepsACopy)
{
    auto tree = rowsNamed ({ "one", "two", "three" });
    ValueTreeTable table (tree);
    table.setColumnNames ({ "name" });
    table.setSize (300, 200);
    ChangeCount changes;
    table.addChangeListener (&changes);

    // The cell is built by hand on the second row's node instead of being taken from the table. It
    // finds its row, index 1, through that node.
    CellComponent cell (tree.getChild (1), "name", &table);
    cell.setSize (120, 24);
    cell.mouseDown (mouseEvent (cell, { 60, 10 }, { 60, 10 }));
    testing_helpers::runPostedMessages();
    // A single press selects and focuses the row but tells no listener. Messages were run first,
    // so a pending notification would have been counted here.
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (table.table.getSelectedRow(), 1);
    EXPECT_EQ (table.focusedItem.getChild (0)["name"].toString(), "two");
    // ValueTree compares by identity and not by content. The two differ although both are named
    // "two", which proves that the focused item is a copy and not the table's own row.
    EXPECT_NE (table.focusedItem.getChild (0), tree.getChild (1));

    cell.mouseDoubleClick (mouseEvent (cell, { 60, 10 }, { 60, 10 }));
    testing_helpers::runPostedMessages();
    EXPECT_EQ (changes.count, 1);

    // Setting the focus directly leaves the selection alone: row 1 stays selected while the
    // focused item becomes "three". The false keeps change listeners from being told.
    table.setFocusedItem (tree.getChild (2).createCopy(), false);
    EXPECT_EQ (table.table.getSelectedRow(), 1);
    EXPECT_EQ (table.focusedItem.getChild (0)["name"].toString(), "three");
    // An invalid tree is a legal argument and clears the focus, leaving the focusedItem holder
    // without a child.
    table.setFocusedItem ({}, false);
    EXPECT_EQ (table.focusedItem.getNumChildren(), 0);
    // The counter is declared after the table and so destroyed before it. Without this call the
    // table would be left with a pointer to a listener that is gone.
    table.removeChangeListener (&changes);
}

TEST_F (ResultTable, ADragAtTheEndAsksAPageOnlyWhileTheClientIsIdle)
{
    juce::StringArray names;
    for (int i = 0; i < 100; ++i)
        names.add ("row " + juce::String (i));
    ValueTreeTable table (rowsNamed (names));
    table.setColumnNames ({ "name" });
    table.setSize (300, 200);
    auto* viewport = table.table.getViewport();
    // The furthest scroll position is the height of all rows less the visible height. A hundred
    // rows make it positive, without which "at the end" and "not at the end" would be the same
    // place.
    const int range = viewport->getViewedComponent()->getHeight() - viewport->getViewHeight();
    ASSERT_GT (range, 0);

    // Page 1 of 3 leaves further pages to ask for, so once the table is at its end only the
    // client's state decides whether a request goes out.
    SearchParameters query;
    query.searchType = SearchParameters::productPresets;
    query.page = 1;
    query.numPages = 3;
    client().currentSearch = query;

    // Not at the end: nothing.
    EXPECT_FALSE (table.pageAtEnd());

    // At the end while the client works on a request: no page.
    StandInServer::Reply hang;
    // The delayed answer keeps the client's thread occupied for 1.5 seconds, long enough for the
    // checks up to waitForClient to run while it is busy.
    hang.delayMs = 1500;
    server.answer ("slow/", hang);
    client().addRequest (API_Adaptor::endpoint ("slow/"), API_Adaptor::post, {});
    viewport->setViewPosition (0, range);
    ASSERT_TRUE (client().isThreadRunning());
    // The return value says only that the view is at the end. That no page was asked for shows in
    // the unchanged page number and scroll position.
    EXPECT_TRUE (table.pageAtEnd());
    EXPECT_EQ (client().currentSearch.page, 1);
    EXPECT_EQ (viewport->getViewPositionY(), range);

    waitForClient();
    EXPECT_TRUE (table.pageAtEnd());
    EXPECT_EQ (client().currentSearch.page, 2);
    // Asking for a page also moves the view back to 95 percent of the range, for example from 2000
    // to 1900, so the table no longer counts as being at its end.
    EXPECT_EQ (viewport->getViewPositionY(), juce::roundToInt (0.95 * range));
    // The request for page 2 may still be running, so it is given time to finish before the table
    // and the test's query go away.
    waitForClient();
}

TEST_F (ResultTable, ALocalPathDragsOutAsAFileAndALinkOnlyInsideTheProgram)
{
    struct Case
    {
        juce::ValueTree node;
        juce::String file;
        juce::var description;
    };
    // Each node offers at most one kind of drag. A local path leaves as a file and gives no
    // internal description, a link does the reverse, and a node with neither gives nothing. An
    // empty path counts as no path, so the third row falls through to its preview link.
    for (const auto& c : { Case { row ({ { "name", "a" }, { "path", "/tmp/a.wav" } }), "/tmp/a.wav", {} },
                           Case { row ({ { "name", "b" }, { "download_link", "https://x.y/b.wav" } }), {}, "https://x.y/b.wav" },
                           Case { row ({ { "name", "c" }, { "path", "" }, { "preview_link", "https://x.y/c.mp3" } }), {}, "https://x.y/c.mp3" },
                           Case { row ({ { "name", "e" } }), {}, {} } })
    {
        juce::ValueTree tree ("rows");
        tree.appendChild (c.node, nullptr);
        ValueTreeTable table (tree);
        table.setColumnNames ({ "name" });
        table.setSize (300, 200);
        table.table.selectRow (0);
        auto& list = table.table;

        // The three drags span 20, 9 and 40 pixels. Nine is too short to count as a drag, and the
        // longest is refused because its end at y 10 lies in the header and not on a row.
        EXPECT_EQ (table.fileToDragOut (mouseEvent (list, { 50, 50 }, { 50, 30 }, {}, true)), c.file) << c.node.toXmlString();
        EXPECT_EQ (table.fileToDragOut (mouseEvent (list, { 50, 39 }, { 50, 30 }, {}, true)), juce::String()) << "short";
        EXPECT_EQ (table.fileToDragOut (mouseEvent (list, { 50, 50 }, { 50, 10 }, {}, true)), juce::String()) << "header";
        juce::SparseSet<int> selected;
        // The range is half open: 0 to 1 holds row 0 only.
        selected.addRange ({ 0, 1 });
        const auto description = table.getDragSourceDescription (selected);
        // A void value and an empty string both convert to empty text, so being void is checked
        // separately from the text. A void description means that no internal drag starts.
        EXPECT_EQ (description.isVoid(), c.description.isVoid());
        EXPECT_EQ (description.toString(), c.description.toString());
    }
}

//==============================================================================
TEST_F (ResultTable, CellTextsFallBackAndFormatByColumn)
{
    // The genre is held as a child node and not as a property. The cell then takes the child's
    // first property, so "dub" is shown and the second is ignored.
    juce::ValueTree withChild = row ({ { "name", "x" } });
    withChild.appendChild (juce::ValueTree ("genre", { { "first", "dub" }, { "second", "x" } }), nullptr);
    struct Case
    {
        juce::ValueTree node;
        const char* column;
        juce::String text;
    };
    // The user column tries user_name, producer, artist, producer_name and username in that order,
    // then shows "-". A name that is missing stays empty instead. Texts get a capital first
    // letter, pack_name wins over pack, and group_subdir over group_name. Lengths are seconds:
    // 3725 is 1 hour, 2 minutes and 5 seconds, so "1:02:05", and the hours appear only from 3600
    // on. The expected tempo goes through the same float conversion as the cell's, so its number
    // format is not spelled out.
    for (const auto& c : {
             Case { row ({ { "user_name", "ann" }, { "producer", "p" } }), "user", "Ann" },
             Case { row ({ { "producer", "p" }, { "artist", "a" } }), "user", "P" },
             Case { row ({ { "artist", "a" }, { "producer_name", "pn" } }), "user", "A" },
             Case { row ({ { "producer_name", "pn" }, { "username", "u" } }), "user", "Pn" },
             Case { row ({ { "username", "u" } }), "user", "U" },
             Case { row ({}), "user", "-" },
             Case { row ({ { "title", "tee" } }), "name", "Tee" },
             Case { row ({}), "name", "" },
             Case { row ({ { "presetName", "pn" } }), "preset", "Pn" },
             Case { row ({ { "pack", "p" }, { "pack_name", "Named" } }), "pack", "Named" },
             Case { row ({ { "group_name", "gn" }, { "group_subdir", "gs" } }), "group", "Gs" },
             Case { row ({ { "length", 0 } }), "length", "00:00" },
             Case { row ({ { "length", 59 } }), "length", "00:59" },
             Case { row ({ { "length", 125 } }), "length", "02:05" },
             Case { row ({ { "length", 600 } }), "length", "10:00" },
             Case { row ({ { "length", 3600 } }), "length", "1:00:00" },
             Case { row ({ { "length", 3725 } }), "length", "1:02:05" },
             Case { row ({}), "length", "00:00" },
             Case { row ({ { "bpm", "120" } }), "bpm", juce::String (120.0f) },
             Case { row ({}), "bpm", juce::String (0.0f) },
             Case { withChild, "genre", "Dub" },
             Case { row ({ { "title", "lower" } }), "title", "Lower" },
         })
    {
        CellComponent cell (c.node, c.column, nullptr);
        EXPECT_EQ (cell.getCellTextValue(), c.text) << c.column << " " << c.node.toXmlString();
    }
}

TEST_F (ResultTable, TheAssetAddressPrefersWebLinksThenPathThenTheClipId)
{
    const auto root = API_Adaptor::getRootAddress();
    struct Case
    {
        juce::ValueTree node;
        juce::String asset;
        bool icon;
    };
    // Only a positive id yields a clip address; 0 and -3 yield nothing. A download link wins over
    // a preview link, and a preview link over a path. With both a path and id 9 the clip address
    // is returned, while the path alone comes back unchanged and gets no play icon.
    for (const auto& c : { Case { row ({ { "id", 5 } }), root + "audioclip/download/5", true },
                           Case { row ({ { "id", 0 } }), "", false },
                           Case { row ({ { "id", -3 } }), "", false },
                           Case { row ({ { "download_link", "https://a.b/d.wav" }, { "preview_link", "https://a.b/p.mp3" } }), "https://a.b/d.wav", true },
                           Case { row ({ { "preview_link", "https://a.b/p.mp3" }, { "path", "/x.wav" } }), "https://a.b/p.mp3", true },
                           Case { row ({ { "path", "/presets/Lead.fx" }, { "id", 9 } }), root + "audioclip/download/9", true },
                           Case { row ({ { "path", "/presets/Lead.fx" } }), "/presets/Lead.fx", false } })
    {
        CellComponent cell (c.node, "name", nullptr);
        EXPECT_EQ (cell.getNodeAssetURL(), c.asset) << c.node.toXmlString();
        EXPECT_EQ (cell.hasPlayIcon(), c.icon) << c.node.toXmlString();
        // The icon belongs to the name column, so the user cell has none even for nodes whose name
        // cell shows one.
        EXPECT_FALSE (CellComponent (c.node, "user", nullptr).hasPlayIcon());
    }
}

TEST_F (ResultTable, ALinkWhoseFileIsDownloadedBecomesThePathButNeverOutsideTheDownloads)
{
    // The local place of a download mirrors the path of its address, so this link and the file
    // below the download directory share "clips/Dub/Hit.wav".
    const auto link = server.address ("clips/Dub/Hit.wav");
    const auto file = downloadDirectory.getChildFile ("clips/Dub/Hit.wav");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
    // This file really exists beside the download directory, exactly where the encoded ".." of the
    // second address leads. An empty path in that case therefore means the place was refused, not
    // that the file was missing.
    const auto outside = downloadDirectory.getParentDirectory().getChildFile ("Outside.wav");
    outside.replaceWithText ("x");

    for (const auto& [address, stored] : { std::pair { link, file.getFullPathName() },
                                           { server.address ("%2e%2e/Outside.wav"), juce::String() },
                                           { server.address ("clips/Dub/Missing.wav"), juce::String() } })
    {
        auto node = row ({ { "name", "Hit" }, { "download_link", address } });
        CellComponent cell (node, "name", nullptr);
        cell.setSize (200, 24);
        // The snapshot makes the cell paint itself. The cell and the test hold the same node, so a
        // path stored by the cell can be read from the test's own handle.
        const auto shot = cell.createComponentSnapshot (cell.getLocalBounds());
        EXPECT_EQ (node["path"].toString(), stored) << address;

        // Pixels in this exact colour mark a downloaded file. Smoothed edges blend into other
        // colours, so the test asks only whether there are some and not how many.
        int greenYellow = 0;
        for (int x = 0; x < shot.getWidth(); ++x)
            for (int y = 0; y < shot.getHeight(); ++y)
                greenYellow += shot.getPixelAt (x, y) == juce::Colours::greenyellow ? 1 : 0;
        EXPECT_EQ (greenYellow > 0, stored.isNotEmpty()) << address;
    }
    file.getParentDirectory().deleteRecursively();
    outside.deleteFile();
}

TEST_F (ResultTable, AClickOnTheIconPreviewsAndAnyClickOnThePreviewedRowStopsIt)
{
    auto* player = plugin.sharedData->getPreviewPlayer();
    player->prepareToPlay (256, 48000.0);
    const auto wav = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("cell.wav");
    StandInServer::Reply reply;
    library_testing::writeWav (wav, 4000, 48000.0).loadFileAsData (reply.body);
    server.answer ("media/cell.wav", reply);
    auto node = row ({ { "name", "Cell" }, { "preview_link", server.address ("media/cell.wav") } });

    // Both cells stand for the same row because they share its node. That is why a preview started
    // from one is also reported, and can be stopped, by the other.
    CellComponent name (node, "name", nullptr), user (node, "user", nullptr);
    for (auto* c : { &name, &user })
        c->setSize (150, 24);
    user.mouseDown (mouseEvent (user, { 5, 5 }, { 5, 5 }));
    EXPECT_FALSE (player->isPlaying());
    // The same height but x 30 is past the icon, so nothing plays; x 10 below hits it. The earlier
    // click at x 5 did nothing because the user column has no icon.
    name.mouseDown (mouseEvent (name, { 30, 5 }, { 30, 5 }));
    EXPECT_FALSE (player->isPlaying());
    name.mouseDown (mouseEvent (name, { 10, 5 }, { 10, 5 }));
    EXPECT_TRUE (name.isCurrentlyPreviewing());
    EXPECT_TRUE (user.isCurrentlyPreviewing());
    // Even a right click far from the icon is used up by stopping the preview. No pack list is
    // requested, which building the administration menu would do.
    user.mouseDown (mouseEvent (user, { 100, 5 }, { 100, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (player->isPlaying());
    EXPECT_EQ (server.requestsTo ("presets/list_packs/").size(), 0u);
    wav.deleteFile();
}

//==============================================================================
TEST_F (ResultTable, AnAdministratorsMenuListsThePacksAndItsChoicesSendTheirRequests)
{
    SharedAccount curator (*plugin.sharedData, "curator@tarnwick.com");
    // The answers must be in place before the menu is built: makeAdminMenu fetches the packs and
    // waits for them, as the request is already logged when it returns.
    server.answerJson ("presets/list_packs/", R"({"packs":[{"id":3,"name":"Dub"},{"id":4,"name":"Keys"}]})");
    for (auto* path : { "presets/delete/", "presets/add_preset_to_pack/" })
        server.answerJson (path, "{}");

    auto node = row ({ { "name", "Lead" }, { "id", 42 }, { "pack", "Keys" } });
    CellComponent cell (node, "name", nullptr);
    const auto menu = cell.makeAdminMenu();
    ASSERT_EQ (server.requestsTo ("presets/list_packs/").size(), 1u);
    EXPECT_EQ (server.requestsTo ("presets/list_packs/")[0].field ("product"), plugin.sharedData->getCurrentProductName());

    juce::StringArray items;
    // The iterator also walks into submenus. Entries with id 0 cannot be chosen, such as
    // separators and submenu titles, and are left out.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (const auto& item = it.getItem(); item.itemID != 0)
            items.add (juce::String (item.itemID) + (item.isTicked ? "*" : "") + ":" + item.text);
    // A pack's item id is 1000 plus the pack's id, so pack 3 becomes 1003, and the tick marks the
    // pack named in the node. Information items count up from 2000 in the order of the node's
    // properties.
    EXPECT_EQ (items.joinIntoString ("|"), "1003:Dub|1004*:Keys|1:Delete|2000:name: Lead|2001:id: 42|2002:pack: Keys");

    // Information rows and a dismissed menu do nothing.
    const auto sent = server.allRequests().size();
    // JUCE reports 0 for a menu closed without a choice, and 999 lies just below the range used
    // for packs. None of the four may reach the server.
    for (int result : { 0, 2001, 999, 2000 })
        adminMenuCallback (result, &cell);
    EXPECT_EQ (server.allRequests().size(), sent);

    auto noId = row ({ { "name", "Pad" } });
    CellComponent other (noId, "name", nullptr);
    adminMenuCallback (1003, &other);
    ASSERT_EQ (server.requestsTo ("presets/add_preset_to_pack/").size(), 1u);
    // A node without an id is sent as -1, and the chosen 1003 is turned back into pack id 3.
    EXPECT_EQ (server.requestsTo ("presets/add_preset_to_pack/")[0].fieldList(), "preset_id=-1&pack_id=3");

    // Deleting comes last because it takes the node away from the cell.
    adminMenuCallback (1, &cell);
    ASSERT_EQ (server.requestsTo ("presets/delete/").size(), 1u);
    EXPECT_EQ (server.requestsTo ("presets/delete/")[0].fieldList(), "id=42&preset_name=Lead&email=curator@tarnwick.com");
    EXPECT_FALSE (cell.node.isValid());
    // An invalid node shows "-", unlike a valid node without a name, whose name cell is empty.
    EXPECT_EQ (cell.getCellTextValue(), "-");
}

// The worker's appends call the table's listener methods on the worker's thread. If one of them
// waited for the message thread, which itself waits for the search lock in getNumRows, neither
// could go on and the test would hang.
TEST_F (ResultTable, AWorkerFillingTheTreeUnderTheSearchLockNeverWaitsForTheMessageThread)
{
    ValueTreeTable table { juce::ValueTree ("rows") };
    table.setSize (300, 200);
    // The message thread goes on only once the worker owns the lock. The worker's short sleep then
    // gives it time to reach getNumRows before the first row is added.
    std::atomic<bool> locked { false };
    std::thread worker ([&] {
        const juce::ScopedLock sl (_searchLock);
        locked = true;
        juce::Thread::sleep (50);
        for (int i = 0; i < 100; ++i)
            table.dataTree.appendChild (row ({ { "name", "row " + juce::String (i) }, { "user_name", "u" } }), nullptr);
    });
    while (! locked.load())
        juce::Thread::yield();

    // The message thread waits for the lock the worker holds while it calls the table back.
    EXPECT_EQ (table.getNumRows(), 100);
    worker.join();
    // All rows are in, yet there are no columns: components may only be changed on the message
    // thread, so the worker's callbacks merely post that work. Running the messages then builds
    // two columns from the first row's two properties.
    EXPECT_EQ (table.table.getHeader().getNumColumns (false), 0);
    testing_helpers::runPostedMessages();
    EXPECT_EQ (table.table.getHeader().getNumColumns (false), 2);
    EXPECT_EQ (table.table.getNumRows(), 100);
}
