/*
 * Shows the children of `dataTree` as table rows and keeps the list in step while other threads
 * change the tree. Changes arrive through the tree callbacks, go through treeChanged and end in
 * refreshList, after which the table asks for the row count and cells again. Reads of the rows
 * take `_searchLock` briefly, while `pendingLock` guards only what a worker hands over to the
 * message thread. Clicks go through setFocusedItem, which leaves a copy of the row in
 * `focusedItem` for the owner. Drags and wheel moves first check whether the list is at its end,
 * where the client is asked for more rows.
 */
#include "browser/ValueTreeTable.h"
#include "browser/BrowserHelpers.h"
#include "browser/CellComponent.h"
#include "library/LibraryManager.h"
#include "ui/style/StyleSheet.h"

namespace
{
constexpr int columnFlags = juce::TableHeaderComponent::defaultFlags;

/** A column's title: a property name up to its first "_" ("user_name" reads "user"). */
juce::String titleOf (const juce::String& name)
{
    return name.upToFirstOccurrenceOf ("_", false, false);
}

int textWidth (const juce::String& text)
{
    return (int) juce::Font().getStringWidthFloat (text);
}

/** A base width widened to 1.5 times the name's width when that is more, else capped at 200. */
int widenForName (int base, const juce::String& name)
{
    // With base 100, a name 90 px wide gives 135. With base 500, a name 40 px wide gives 200. The
    // cap does not apply to the name's own width: 180 px gives 270.
    const int t = (int) (1.5f * juce::Font().getStringWidthFloat (name));
    return base < t ? t : juce::jmin (base, 200);
}

int baseWidthOf (const juce::String& name)
{
    // The whole name must match, in any case: "user_name" is not "user" and gets the width of its
    // text plus 8.
    static const std::pair<const char*, int> known[] = { { "name", 85 }, { "title", 100 }, { "group", 40 }, { "artist", 200 }, { "producer", 200 }, { "user", 100 } };
    for (const auto& [key, width] : known)
        if (name.equalsIgnoreCase (key))
            return width;
    return textWidth (name) + 8;
}
}   // namespace

ValueTreeTable::ValueTreeTable (juce::ValueTree tree) : dataTree (tree)
{
    table.setModel (this);
    // fileToDragOut reads the selected row, so the row must be selected on the press, before the
    // drag begins.
    table.setRowSelectedOnMouseDown (true);
    table.setRepaintsOnMouseActivity (true);

    auto& header = table.getHeader();
    if (dataTree.getNumChildren() > 0)
    {
        const auto first = dataTree.getChild (0);
        // Ids start at 1 because the header uses 0 for "no column", as sortOrderChanged relies on.
        for (int i = 0; i < first.getNumProperties(); ++i)
            header.addColumn (first.getPropertyName (i).toString(), i + 1, 150, 150, 300, columnFlags);
    }
    table.setHeaderHeight (20);
    table.setOutlineThickness (2);
    table.setColour (juce::ListBox::outlineColourId,
                     findColour (StyleSheet::widgetColourId).interpolatedWith (findColour (StyleSheet::outlineColourId), 0.5f));
    table.setOpaque (false);
    addAndMakeVisible (table);

    // No sort is in force until the user picks a column: the owner usually replaces the columns
    // before the header's asynchronous report arrives.
    header.setSortColumnId (1, true);
    table.setMultipleSelectionEnabled (false);
    table.updateContent();

    // Drags and wheel moves over the rows reach mouseDrag and mouseWheelMove.
    addMouseListener (this, true);
    // The table listens to its own focusedItem too, so replacing the focused row runs the same
    // callbacks as a change in the data.
    focusedItem.addListener (this);
    dataTree.addListener (this);
}

ValueTreeTable::~ValueTreeTable()
{
    focusedItem.removeListener (this);
    dataTree.removeListener (this);
    removeMouseListener (this);
    // `table` is destroyed only after this body has run; without a model it cannot call back into
    // an owner that is partly gone.
    table.setModel (nullptr);
}

//==============================================================================
void ValueTreeTable::setColumnNames (juce::StringArray names)
{
    auto& header = table.getHeader();
    header.removeAllColumns();
    for (int i = 0; i < names.size(); ++i)
    {
        const auto& name = names[i];
        const int w = widenForName (baseWidthOf (name), name);
        // The first width is also the minimum: "name" has base 85, so unless its text widens it,
        // the column starts at 95 and can grow to 250.
        header.addColumn (titleOf (name), i + 1, w + 10, w + 10, 250, columnFlags);
    }
    // The header keeps each width within its column's limits; a missing column is ignored.
    header.setColumnWidth (1, 120);
    // A "title" column in second place has a minimum of at least 110, so there the 65 does not
    // take effect.
    header.setColumnWidth (2, 65);
    header.setColumnWidth (3, 70);
    // Before the first layout the header has no width to fit the columns to.
    if (header.isStretchToFitActive() && header.getWidth() > 0)
        header.resizeAllColumnsToFit (table.getVisibleContentWidth());
    table.updateContent();
}

void ValueTreeTable::setDataTree (juce::ValueTree tree)
{
    // Trees compare by identity, not content: another tree with equal rows is still taken over.
    if (tree == dataTree)
        return;
    dataTree.removeListener (this);
    dataTree = tree;
    dataTree.addListener (this);
    // Only the rows are read again; the columns stay as they were.
    refreshList();
}

void ValueTreeTable::setFocusedItem (juce::ValueTree item, bool notify)
{
    for (int i = focusedItem.getNumChildren(); --i >= 0;)
        focusedItem.removeChild (i, nullptr);
    // The copy keeps the focused row readable after the row itself has been changed or removed
    // from the results.
    if (item.isValid())
        focusedItem.appendChild (item.createCopy(), nullptr);

    int row = -1;
    {
        // indexOf looks for the very node passed in, so a copy of a row selects nothing. The lock
        // ends before the list is touched, so a worker waits only for the lookup.
        const juce::ScopedLock sl (_searchLock);
        row = dataTree.indexOf (item);
    }
    if (row >= 0)
    {
        table.selectRow (row, false, true);
        table.scrollToEnsureRowIsOnscreen (row);
    }
    if (notify)
        sendChangeMessage();
    refreshList();
}

//==============================================================================
juce::String ValueTreeTable::dragTextOf (const juce::ValueTree& row)
{
    // "path" comes first, so a row that also has web links still drags as its local file.
    for (auto* key : { "path", "download_link", "preview_link" })
        if (auto text = row[key].toString(); text.isNotEmpty())
            return text;
    return {};
}

bool ValueTreeTable::pageAtEnd()
{
    auto* viewport = table.getViewport();
    auto* content = viewport != nullptr ? viewport->getViewedComponent() : nullptr;
    if (content == nullptr)
        return false;
    // Content 1000 px high in a 400 px view gives a range of 600, and only position 600 counts as
    // the end. A list that fits its view has no range and stops here, before the division.
    const int range = content->getHeight() - viewport->getViewHeight();
    if (range <= 0 || (double) viewport->getViewPositionY() / range < 1.0)
        return false;

    auto& client = sharedData->library->api;
    // A request is already under way: the end is still reported, but nothing more is asked for and
    // the view stays put.
    if (client.isThreadRunning())
        return true;
    client.nextPageOfSearchResults();
    // Moving off the end, from 600 to 570 in a range of 600, keeps the next mouse event from
    // asking for yet another page at once.
    viewport->setViewPosition (viewport->getViewPositionX(), juce::jmax (0, juce::roundToInt (0.95 * range)));
    return true;
}

juce::String ValueTreeTable::fileToDragOut (const juce::MouseEvent& e)
{
    if (isDragAndDropActive() || e.getDistanceFromDragStart() < 10)
        return {};

    // The listener also covers nested components, so an event may be in a cell's coordinates; the
    // checks below need the table's.
    const auto down = e.getEventRelativeTo (&table).getMouseDownPosition();
    const int bar = table.getViewport() != nullptr ? table.getViewport()->getScrollBarThickness() : 0;
    const auto* viewport = table.getViewport();
    if (viewport != nullptr
        && ((viewport->isHorizontalScrollBarShown() && down.y >= table.getHeight() - bar)
            || (viewport->isVerticalScrollBarShown() && down.x >= table.getWidth() - bar)))
        return {};
    if (down.y <= table.getHeaderHeight())
        return {};

    // With nothing selected the row is -1, rowAt gives an invalid tree and its empty text is no
    // absolute path, so no drag results.
    const auto text = dragTextOf (rowAt (table.getSelectedRow()));
    if (juce::URL::isProbablyAWebsiteURL (text) || ! juce::File::isAbsolutePath (text))
        return {};
    return text;
}

void ValueTreeTable::mouseDrag (const juce::MouseEvent& e)
{
    // At the list's end a drag asks for more rows, and no file drag starts.
    if (pageAtEnd())
        return;
    // The `false` forbids the receiving application to move the file.
    if (const auto path = fileToDragOut (e); path.isNotEmpty())
        performExternalDragDropOfFiles ({ path }, false, this);
}

void ValueTreeTable::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // The list has scrolled already by its own handling; the wheel goes no further up.
    pageAtEnd();
}

juce::var ValueTreeTable::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    // A void value tells the list to start no drag.
    if (selectedRows.isEmpty())
        return {};
    const auto text = dragTextOf (rowAt (selectedRows[0]));
    // Local files leave only by the operating system's drag of mouseDrag.
    return juce::URL::isProbablyAWebsiteURL (text) ? juce::var (text) : juce::var();
}

//==============================================================================
void ValueTreeTable::paint (juce::Graphics& g) { g.fillAll (juce::Colours::green); }

void ValueTreeTable::resized()
{
    table.setBounds (getLocalBounds());
    repaint();
}

void ValueTreeTable::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    auto c = findColour (StyleSheet::widgetColourId);
    if (selected)
        c = c.interpolatedWith (findColour (StyleSheet::accentColourId), 0.5f);
    else if (row % 2 == 0)
        c = c.contrasting (0.1f);
    g.fillAll (c);
}

int ValueTreeTable::getNumRows()
{
    const juce::ScopedLock sl (_searchLock);
    return dataTree.getNumChildren();
}

juce::ValueTree ValueTreeTable::rowAt (int row) const
{
    const juce::ScopedLock sl (_searchLock);
    // The result refers to the live node, not a copy. A row that has gone since the count was
    // taken gives an invalid tree.
    return dataTree.getChild (row);
}

void ValueTreeTable::sortOrderChanged (int columnId, bool)
{
    if (columnId == 0)
        return;
    sorter = { table.getHeader().getColumnName (columnId).toLowerCase(), {} };
    int rows = 0;
    {
        const juce::ScopedLock sl (_searchLock);
        // This reorders the tree the owner handed in, not a private view of it. With `false`, rows
        // that compare equal may change places.
        dataTree.sort (sorter, nullptr, false);
        rows = dataTree.getNumChildren();
    }
    // Fewer than two rows cannot change order.
    if (rows >= 2)
        refreshList();
}

int ValueTreeTable::getColumnAutoSizeWidth (int columnId)
{
    const auto title = table.getHeader().getColumnName (columnId);
    if (title.containsIgnoreCase ("artist"))
        return 100;
    if (title.containsIgnoreCase ("title"))
        return 130;

    const juce::ScopedLock sl (_searchLock);
    // 28 is the least width for rows as well: the minimum of 20 plus the margin of 8.
    if (dataTree.getNumChildren() == 0)
        return 28;
    int widest = 20;
    for (const auto& row : dataTree)
    {
        // A temporary cell supplies the text as the table would show it. One is built for each row
        // with the lock held, so the cost grows with the list.
        CellComponent cell (row, title, this);
        widest = juce::jmax (widest, textWidth (cell.getCellTextValue()));
    }
    return widest + 8;
}

juce::Component* ValueTreeTable::refreshComponentForCell (int row, int columnId, bool rowIsSelected, juce::Component* existing)
{
    const auto rowTree = rowAt (row);
    if (auto* cell = dynamic_cast<CellComponent*> (existing))
    {
        // The list keeps cells by column id, and new columns reuse old ids: a kept cell takes its
        // column's current property, or it would go on showing a column that is gone.
        cell->property = table.getHeader().getColumnName (columnId);
        cell->node = rowTree;
        cell->selected = rowIsSelected;
        cell->repaint();
        return cell;
    }
    // The table hands `existing` over: it must be returned or deleted here. Deleting null does
    // nothing.
    delete existing;
    return new CellComponent (rowTree, table.getHeader().getColumnName (columnId), this);
}

void ValueTreeTable::cellClicked (int, int, const juce::MouseEvent&) { setFocusedItem (rowAt (table.getSelectedRow()), false); }

// The change message is what makes SearchLayout load the preset; a single click only changes the
// focused row.
void ValueTreeTable::cellDoubleClicked (int, int, const juce::MouseEvent&) { setFocusedItem (rowAt (table.getSelectedRow()), true); }

//==============================================================================
void ValueTreeTable::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) { treeChanged (&child); }

void ValueTreeTable::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { treeChanged (nullptr); }

void ValueTreeTable::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { treeChanged (nullptr); }

void ValueTreeTable::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { treeChanged (nullptr); }

void ValueTreeTable::treeChanged (const juce::ValueTree* added)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (added != nullptr)
            addColumnsFrom (*added);
        else
            refreshList();
        return;
    }

    // A worker filling the tree may hold _searchLock, which the message thread may be waiting
    // for: post, never wait. One refresh is pending at a time, however many changes come.
    const juce::ScopedLock sl (pendingLock);
    // The first added child with properties is kept until the posted call runs, since it serves
    // only to build columns for an empty header.
    if (added != nullptr && ! pendingChild.isValid() && added->getNumProperties() > 0)
        pendingChild = *added;
    // The exchange sets the flag and returns its old value: 50 children added before the message
    // runs cause one post, not 50.
    if (std::exchange (refreshPosted, true))
        return;
    juce::MessageManager::callAsync ([weak = juce::WeakReference<ValueTreeTable> (this)] {
        auto* self = weak.get();
        if (self == nullptr)
            return;
        juce::ValueTree child;
        {
            const juce::ScopedLock sl (self->pendingLock);
            // The child is taken and the flag cleared under one lock, so a change after this point
            // posts a new refresh and is not lost.
            std::swap (child, self->pendingChild);
            self->refreshPosted = false;
        }
        // `pendingLock` must be free here: addColumnsFrom takes `_searchLock`, and a worker
        // holding that may be waiting for `pendingLock` in treeChanged, so holding both could
        // deadlock.
        self->addColumnsFrom (child);
    });
}

void ValueTreeTable::addColumnsFrom (const juce::ValueTree& child)
{
    auto& header = table.getHeader();
    // Hidden columns count too, so a header whose columns are all hidden gets no new ones.
    if (header.getNumColumns (false) == 0 && child.isValid())
    {
        const juce::ScopedLock sl (_searchLock);
        // Walking backwards puts the last property leftmost: three properties give the ids 3, 2, 1
        // from left to right.
        for (int i = child.getNumProperties(); --i >= 0;)
        {
            const auto name = child.getPropertyName (i).toString();
            static const char* const named[] = { "name", "title", "artist", "producer", "user" };
            // The starting width comes from this one row's value; later rows do not widen the
            // column.
            int base = textWidth (child[child.getPropertyName (i)].toString()) + 8;
            for (auto* n : named)
                if (name.equalsIgnoreCase (n))
                    base = 108;
            const int w = widenForName (base, name);
            header.addColumn (titleOf (name), i + 1, w, w, 250, columnFlags);
        }
    }
    refreshList();
    resized();
}

void ValueTreeTable::refreshList()
{
    // updateContent reads the row count again and refreshes the cells; the repaint covers rows
    // whose content changed while the count did not.
    table.updateContent();
    table.repaint();
}
