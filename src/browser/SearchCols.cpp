/*
 * Shows a result tree as two scrolling columns, packs on the left and the selected pack's entries
 * on the right. Changes to the tree are noted in `pending` on the writing thread and turned into
 * tiles and rows by flushPending on the message thread. Clicks and scrolling go the other way:
 * they change the client's current search and ask it for pages. _searchLock guards the tree and
 * pendingLock the notes; where both are held, _searchLock is taken first.
 */
#include "browser/SearchCols.h"
#include "browser/BrowserHelpers.h"
#include "browser/PackItem.h"
#include "browser/PresetItem.h"
#include "framework/InternalPlugin.h"
#include "library/LibraryManager.h"
#include "online/API_Adaptor.h"
#include "online/DownloadPaths.h"

#include <limits>

namespace
{
// ValueTree's == asks whether both refer to the same node, not whether the contents match. Two
// invalid trees would compare equal, so the validity test keeps an empty selection from marking
// anything.
bool isSameTree (const juce::ValueTree& a, const juce::ValueTree& b) { return a.isValid() && a == b; }

/** The list a pack shows: its "presets", else its "clips"; invalid when it has neither. */
juce::ValueTree listOf (const juce::ValueTree& pack)
{
    // An empty "presets" child still wins over "clips".
    if (auto presets = pack.getChildWithName (browser_ids::presets); presets.isValid())
        return presets;
    return pack.getChildWithName (browser_ids::clips);
}
}   // namespace

//==============================================================================
SearchCols::PackColumn::PackColumn() = default;

SearchCols::PackColumn::~PackColumn() { clear(); }

void SearchCols::PackColumn::clear()
{
    removeAllChildren();
    for (int i = items.size(); --i >= 0;)
        items.remove (i);
    items.clear (true);
    selectedPack = {};
}

void SearchCols::PackColumn::updateSelection()
{
    for (auto* tile : items)
        tile->selected = isSameTree (tile->node, selectedPack);
}

// The selected tile is square, the others half as high. At a width of 200 with the first of three
// selected they start at 0, 202 and 304, and the column is 422 high. setSize calls this again when
// the height changes; the second pass finds the same height and stops.
void SearchCols::PackColumn::resized()
{
    const int w = getWidth();
    if (items.isEmpty())
    {
        setSize (w, 16);
        return;
    }
    float y = 0.0f;
    for (auto* tile : items)
    {
        const int step = tile->selected ? w : w / 2;
        tile->setBounds (0, (int) y, w, step);
        y += (float) step + 2.0f;
    }
    setSize (w, (int) (y + 16.0f));
}

//==============================================================================
SearchCols::PresetColumn::PresetColumn()
{
    loadMoreButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkorange.withAlpha ((juce::uint8) 0xA8));
    loadMoreButton.setVisible (false);
}

SearchCols::PresetColumn::~PresetColumn()
{
    stopTimer();
    items.clear (true);
}

void SearchCols::PresetColumn::clear()
{
    forgetRows();
    selectedNode = {};
}

// Takes the rows off screen at once but leaves their deletion to the timer, in batches; deleting a
// long list in one go would hold up the message thread. The "load more" button is detached too,
// and layOutFrom puts it back.
void SearchCols::PresetColumn::forgetRows()
{
    removeAllChildren();
    retiredRows.ensureStorageAllocated (retiredRows.size() + items.size());
    for (int i = items.size(); --i >= 0;)
        retiredRows.add (items.removeAndReturn (i));
    if (! retiredRows.isEmpty())
        startTimer (1);
    shownTitles.clear();
    shownNames.clear();
}

void SearchCols::PresetColumn::timerCallback()
{
    retiredRows.removeLast (rowsDeletedPerTick);
    if (retiredRows.isEmpty())
        stopTimer();
}

// One match is enough: an entry with a new title is still refused when its name is already shown.
bool SearchCols::PresetColumn::showsEntryLike (const juce::ValueTree& entry) const
{
    using namespace browser_ids;
    return (entry.hasProperty (title) && shownTitles.count (entry[title].toString()) > 0)
           || (entry.hasProperty (name) && shownNames.count (entry[name].toString()) > 0);
}

// The column owns the new row. An index of -1 or past the end appends. The caller must lay the
// column out afterwards, as the row has no bounds yet.
void SearchCols::PresetColumn::addRow (const juce::ValueTree& entry, int index)
{
    using namespace browser_ids;
    auto* row = new PresetItem (entry);
    addAndMakeVisible (row);
    if (juce::isPositiveAndBelow (index, items.size()))
        items.insert (index, row);
    else
        items.add (row);
    if (entry.hasProperty (title))
        shownTitles.insert (entry[title].toString());
    if (entry.hasProperty (name))
        shownNames.insert (entry[name].toString());
}

void SearchCols::PresetColumn::updateSelection()
{
    for (auto* row : items)
        row->selected = isSameTree (row->node, selectedNode);
}

void SearchCols::PresetColumn::resized()
{
    if (! layingOut)
        layOutFrom (0);
}

// Rows above firstRow keep their bounds, so pass more than 0 only if the width is unchanged. Rows
// are 20 high on a 24 px pitch: ten rows put the button at 248 and make the column 284 high.
void SearchCols::PresetColumn::layOutFrom (int firstRow)
{
    // The column sets its own height below, which calls resized again: that call has nothing to do.
    const juce::ScopedValueSetter<bool> once (layingOut, true);
    const int w = getWidth();
    for (int i = juce::jmax (0, firstRow); i < items.size(); ++i)
        items[i]->setBounds (0, i * 24, w, 20);
    const int buttonTop = items.size() * 24 + 8;
    if (loadMoreButton.getParentComponent() != this)
        addChildComponent (loadMoreButton);
    loadMoreButton.toFront (false);
    loadMoreButton.setBounds (0, buttonTop, w, 20);
    setSize (w, loadMoreButton.getBottom() + 16);
}

// Refits the existing rows to the list instead of building new ones: row i takes the i-th entry
// that has a name or title, extra entries get new rows and surplus rows are deleted.
void SearchCols::PresetColumn::setPresets (juce::ValueTree list)
{
    const juce::ScopedLock sl (_searchLock);
    if (! list.isValid() || list.getNumChildren() == 0)
        forgetRows();
    shownList = list;

    using namespace browser_ids;
    int i = 0;
    for (const auto& child : list)
    {
        if (! child.hasProperty (name) && ! child.hasProperty (title))
            continue;
        if (items.size() == i)
            addRow (child, -1);
        else if (! isSameTree (items[i]->node, child))
        {
            items[i]->node = child;
            items[i]->repaint();
        }
        ++i;
    }
    while (items.size() > i)
    {
        removeChildComponent (items.getLast());
        items.removeLast();
    }
    // Rows that changed their node have left old titles and names in the sets, which would make
    // showsEntryLike refuse entries that are no longer shown.
    shownTitles.clear();
    shownNames.clear();
    for (auto* row : items)
    {
        if (row->node.hasProperty (title))
            shownTitles.insert (row->node[title].toString());
        if (row->node.hasProperty (name))
            shownNames.insert (row->node[name].toString());
    }
    updateSelection();
    resized();
}

//==============================================================================
SearchCols::SearchCols (InternalPlugin* p) : plugin (p)
{
    if (sharedData->library != nullptr)
        libraryClient = &sharedData->library->api;

    presetColumn.loadMoreButton.onClick = [this] { loadMore(); };

    for (auto* viewport : { &packViewport, &presetViewport })
    {
        addAndMakeVisible (viewport);
        viewport->setScrollBarsShown (true, false);
        viewport->getVerticalScrollBar().addListener (this);
    }
    // Passing false leaves the columns owned by this object, not by the viewports; the destructor
    // takes them out again.
    packViewport.setViewedComponent (&packColumn, false);
    packViewport.setScrollBarPosition (true, true);
    presetViewport.setViewedComponent (&presetColumn, false);
    presetViewport.setScrollBarPosition (false, true);

    // With true, presses on nested tiles and rows arrive here as well; mouseDown tells them apart
    // by eventComponent.
    addMouseListener (this, true);
}

SearchCols::~SearchCols()
{
    removeMouseListener (this);
    for (auto* viewport : { &packViewport, &presetViewport })
    {
        viewport->getVerticalScrollBar().removeListener (this);
        viewport->setViewedComponent (nullptr, false);
    }
}

void SearchCols::setResults (juce::ValueTree tree)
{
    packColumn.clear();
    presetColumn.clear();
    results = tree.getRoot();
    packColumn.resized();
    presetColumn.resized();
    repaint();
}

void SearchCols::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto tp = (float) packViewport.getScrollBarThickness();
    const auto tr = (float) presetViewport.getScrollBarThickness();
    // The height given here does not last: each column's resized replaces it with the height of
    // its contents. For a width of 400 and 8 px scroll bars both columns are 188 wide.
    packColumn.setBounds ((int) (4.0f + tp), 0, (int) ((float) (getWidth() / 2) - 4.0f - tp), (int) h);
    presetColumn.setBounds (4, 0, (int) ((float) (getWidth() / 2) - 4.0f - tr), (int) h);
    packViewport.setBoundsRelative (0.0f, 0.0f, 0.5f, 1.0f);
    presetViewport.setBoundsRelative (0.5f, 0.0f, 0.5f, 1.0f);
    juce::ignoreUnused (w);
}

//==============================================================================
// Following the result tree. These callbacks come on whichever thread wrote the tree, holding
// _searchLock: they only note what changed and post one flush to the message thread.

void SearchCols::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // The tree runs root, packs, pack, list, entry. A pack counts only when its parent hangs
    // directly below the root, an entry when its list's parent is a pack.
    const auto grandParent = parent.getParent();
    const bool packAdded = parent.hasType (browser_ids::packs) && grandParent.isValid() && ! grandParent.getParent().isValid();
    const bool entryAdded = grandParent.hasType (browser_ids::packType);
    if (! packAdded && ! entryAdded)
        return;
    post ([&] (Pending& p) {
        if (packAdded)
            p.packs = true;
        else
            p.rows.add (child);
    });
}

void SearchCols::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    const bool pack = tree.hasType (browser_ids::packType);
    post ([&] (Pending& p) {
        if (pack)
            p.tiles.addIfNotAlreadyThere (tree);
        else
            p.rowsChanged = true;
    });
}

// Notes about the old tree are dropped; a flush already posted still runs and finds only newer
// ones. The columns are changed directly here, so the tree must be swapped on the message thread.
void SearchCols::valueTreeRedirected (juce::ValueTree& tree)
{
    {
        const juce::ScopedLock sl (pendingLock);
        pending = {};
    }
    setResults (tree);
}

// The first note since the last flush posts the call and the rest ride on it: 500 entries added
// before the message loop turns cost one call. The weak reference covers this object being deleted
// before the call runs.
void SearchCols::post (const std::function<void (Pending&)>& note)
{
    bool first = false;
    {
        const juce::ScopedLock sl (pendingLock);
        note (pending);
        first = ! flushPosted;
        flushPosted = true;
    }
    if (first)
        juce::MessageManager::callAsync ([weak = juce::WeakReference<SearchCols> (this)] {
            if (auto* cols = weak.get())
                cols->flushPending();
        });
}

void SearchCols::flushPending()
{
    // At most rowsPerFlush rows a turn: a long search's rows arrive over several turns of the
    // message loop instead of stalling one.
    Pending work;
    bool more = false;
    {
        const juce::ScopedLock sl (pendingLock);
        std::swap (work, pending);
        if (work.rows.size() > rowsPerFlush)
        {
            // The remainder goes back under the same lock as the swap, so it stays ahead of notes
            // that arrive later. If rowsPerFlush were 100, 250 rows would take turns of 100, 100
            // and 50.
            pending.rows.addArray (work.rows, rowsPerFlush);
            work.rows.removeRange (rowsPerFlush, work.rows.size());
            more = true;
        }
        // Stays true while another turn is on its way, so that post does not add a second.
        flushPosted = more;
    }
    if (more)
        juce::MessageManager::callAsync ([weak = juce::WeakReference<SearchCols> (this)] {
            if (auto* cols = weak.get())
                cols->flushPending();
        });

    // Taken only after pendingLock is released. Writers hold _searchLock when post takes
    // pendingLock, so nesting them the other way round here could deadlock.
    const juce::ScopedLock sl (_searchLock);
    for (const auto& pack : work.tiles)
        for (auto* tile : packColumn.items)
            if (isSameTree (tile->node, pack))
                tile->refreshUI();

    // Packs come before rows: rebuildPacks may select the first pack and fill the column from its
    // list, and the loop below then recognises the entries already shown.
    if (work.packs)
        rebuildPacks();
    if (work.rowsChanged)
        for (auto* row : presetColumn.items)
            row->refreshUI();

    // Rows for entries added to the selected pack's list, one per title or name.
    using namespace browser_ids;
    const auto shown = listOf (packColumn.selectedPack);
    int firstNew = std::numeric_limits<int>::max();
    for (const auto& child : work.rows)
    {
        // Entries of other packs are dropped here, as are ones removed since; clicking another
        // pack's tile reads its whole list through setPresets.
        auto parent = child.getParent();
        if (! parent.isValid() || ! isSameTree (parent, shown))
            continue;
        if ((! child.hasProperty (name) && ! child.hasProperty (title)) || presetColumn.showsEntryLike (child))
            continue;
        // Rows mostly follow their list in order: the next row's place is checked before a search.
        const int rows = presetColumn.items.size();
        // With three rows shown, an entry at list position 3, or the list's last entry, is
        // appended without a search. Another is inserted at its list position, and the layout then
        // starts at the lowest row touched.
        const bool next = parent.getChild (rows) == child || parent.getChild (parent.getNumChildren() - 1) == child;
        const int at = next ? -1 : parent.indexOf (child);
        presetColumn.addRow (child, at);
        firstNew = juce::jmin (firstNew, juce::isPositiveAndBelow (at, presetColumn.items.size()) ? at : presetColumn.items.size() - 1);
    }
    if (firstNew != std::numeric_limits<int>::max())
    {
        if (! presetColumn.shownList.isValid())
            presetColumn.shownList = shown;
        presetColumn.layOutFrom (firstNew);
        presetColumn.repaint();
    }
}

void SearchCols::rebuildPacks()
{
    const juce::ScopedLock sl (_searchLock);
    const auto packs = results.getChildWithName ("packs");
    if (! packs.isValid())
        return;

    // Only adds: a pack whose name already has a tile is passed over, so existing tiles keep their
    // order and state.
    for (const auto& pack : packs)
    {
        if (! pack.hasProperty ("name"))
            continue;
        const auto name = pack["name"].toString();
        bool shown = false;
        for (auto* tile : packColumn.items)
            shown = shown || tile->node["name"].toString() == name;
        if (! shown)
            packColumn.addAndMakeVisible (packColumn.items.add (new PackColumn::PackItem (pack, libraryClient)));
    }
    if (! packColumn.selectedPack.isValid() && ! packColumn.items.isEmpty())
    {
        packColumn.selectedPack = packColumn.items.getFirst()->node;
        packColumn.updateSelection();
    }
    packColumn.resized();
    packColumn.repaint();

    if (packColumn.selectedPack.isValid())
    {
        if (auto list = listOf (packColumn.selectedPack); list.isValid())
            presetColumn.setPresets (list);
        checkForMorePresets();
    }
}

//==============================================================================
bool SearchCols::wantsInspection (const juce::MouseEvent& e) const
{
    return sharedData->isAdministrator() && (e.mods.isRightButtonDown() || e.mods.isCtrlDown());
}

void SearchCols::selectPack (juce::ValueTree pack)
{
    packColumn.selectedPack = pack;
    packColumn.updateSelection();
    packColumn.resized();
    packColumn.repaint();
}

void SearchCols::mouseDown (const juce::MouseEvent& e)
{
    // The lock is re-entrant; setPresets and checkForMorePresets take it again. A press on a
    // button inside a tile matches neither loop and only reaches the last check.
    const juce::ScopedLock sl (_searchLock);
    for (int r = 0; r < presetColumn.items.size(); ++r)
        if (e.eventComponent == presetColumn.items[r])
        {
            rowClicked (r, e);
            checkForMorePresets();
            return;
        }
    for (auto* tile : packColumn.items)
        if (e.eventComponent == tile)
        {
            tileClicked (tile->node, e);
            checkForMorePresets();
            return;
        }
    checkForMorePresets();
}

void SearchCols::rowClicked (int index, const juce::MouseEvent& e)
{
    // The row's own node: rows skip entries without a name and keep one per title, so a row's
    // position need not be its entry's position in the list.
    auto* row = presetColumn.items[index];
    const auto node = row->node;
    presetColumn.selectedNode = node;
    presetColumn.updateSelection();
    presetColumn.repaint();

    selectPack (node.getParent().getParent());

    if (wantsInspection (e))
        displayAsPopup (node);

    // The last 20 px of a row, where PresetItem paints the cloud, download its asset: in a row 188
    // wide, x from 169 on.
    const int x = juce::roundToInt (e.getEventRelativeTo (row).position.x);
    if (x > row->getWidth() - 20 && ! getLocalFileForDownload (getAssetURL (node)).existsAsFile())
        downloadAsset (node);
}

void SearchCols::tileClicked (juce::ValueTree pack, const juce::MouseEvent& e)
{
    selectPack (pack);
    if (auto list = listOf (pack); list.isValid())
        presetColumn.setPresets (list);
    else
        presetColumn.clear();

    if (libraryClient != nullptr)
    {
        auto& query = libraryClient->currentSearch;
        if (pack.hasProperty ("id"))
        {
            // A pack is asked for by id or, without one, by name; the other field is reset so that
            // a previous pack's value does not stay in the query.
            query.packId = (int) pack["id"];
            query.packName = {};
        }
        else if (pack.hasProperty ("name"))
        {
            query.packId = -1;
            query.packName = pack["name"].toString();
        }
        libraryClient->reset();
        query.page = 0;
        query.numPages = 0;
        libraryClient->refreshSearch (query, true);
    }
    presetViewport.getVerticalScrollBar().setCurrentRangeStart (0.0);

    if (wantsInspection (e))
        displayAsPopup (pack);
}

void SearchCols::mouseDoubleClick (const juce::MouseEvent& e)
{
    juce::ValueTree node;
    {
        const juce::ScopedLock sl (_searchLock);
        // A detached copy lets the loading below run without _searchLock while other threads go on
        // writing the tree.
        for (auto* row : presetColumn.items)
            if (e.eventComponent == row)
                node = row->node.createCopy();
    }
    if (! node.isValid() || plugin == nullptr || libraryClient == nullptr)
        return;

    if (libraryClient->currentSearch.searchType == SearchParameters::productPresets)
    {
        if (node.hasProperty ("name"))
        {
            plugin->updateLibraryMeta (node);
            plugin->loadPreset (node["name"].toString(), false);
        }
        return;
    }

    // An asset with an address is looked for only at its download location; "path" counts for
    // those without one. A file that is not there is requested, not loaded.
    juce::String path;
    const auto url = getAssetURL (node);
    if (url.toString (false).isNotEmpty())
        path = getLocalFileForDownload (url).getFullPathName();
    else if (node.hasProperty ("path"))
        path = cleanFilePath (node["path"].toString());

    if (isExistingFile (path))
        plugin->loadAudio (juce::File (path));
    else
        downloadAsset (node);
}

//==============================================================================
void SearchCols::scrollBarMoved (juce::ScrollBar* bar, double)
{
    if (bar != &presetViewport.getVerticalScrollBar() || ! bar->isVisible() || libraryClient == nullptr)
        return;
    // The range is in pixels. With contents 500 high and a view of 200, the next page is asked for
    // once the view starts at 285 or further down. Nothing is asked while the client's thread
    // runs, since one drag reports many moves.
    const int end = (int) bar->getMaximumRangeLimit();
    if (end < 31 || bar->getCurrentRange().getEnd() + 15.0 < (double) end || libraryClient->isThreadRunning())
        return;
    if (packColumn.selectedPack.isValid())
        libraryClient->currentSearch.packId = (int) packColumn.selectedPack.getProperty ("id", 0);
    libraryClient->nextPageOfSearchResults();
}

void SearchCols::checkForMorePresets()
{
    const juce::ScopedLock sl (_searchLock);
    const int shown = presetColumn.shownList.getNumChildren();
    const auto& pack = packColumn.selectedPack;
    const int listed = pack.getChildWithName ("presets").getNumChildren();
    // A missing count is taken as 1, so a pack with nothing listed still counts as having more.
    // With a count of 40 and 25 shown there is more to load.
    const int count = pack.getProperty ("preset_count", 1);
    const bool more = juce::jmax (count, listed) > shown;

    // Once the column scrolls, scrollBarMoved asks for further pages; this path serves lists too
    // short to scroll.
    presetColumn.loadMoreButton.setVisible (more && ! presetViewport.getVerticalScrollBar().isVisible());
    if (presetColumn.loadMoreButton.isVisible())
        loadMore();
}

void SearchCols::loadMore()
{
    if (libraryClient == nullptr)
        return;
    const int id = packColumn.selectedPack.getProperty ("id", -1);
    const auto text = libraryClient->currentSearch.searchText;
    // A next page fits only if the client is already searching what is selected: a text search
    // with a pack that has no id, or this pack with no text. With pack 7 selected and a query for
    // pack 3, the tile asks for pack 7's first page instead.
    if ((id == -1 && text.isNotEmpty()) || (libraryClient->currentSearch.packId == id && text.isEmpty()))
    {
        libraryClient->nextPageOfSearchResults();
        return;
    }
    for (auto* tile : packColumn.items)
        if (tile->selected)
        {
            tile->viewPackItems();
            return;
        }
}

void SearchCols::downloadAsset (juce::ValueTree node)
{
    const auto url = getAssetURL (node);
    if (libraryClient != nullptr && ! getLocalFileForDownload (url).existsAsFile())
        libraryClient->download (url);
}
