#pragma once

#include "browser/ValueTreeSorter.h"
#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"

#include <atomic>

/** The result table: one row per child of the tree its owner hands it (viewed, never copied), one
    column per property name, each cell a CellComponent. Only the visible rows have components.
    A header click sorts the rows by that column; a click puts a copy of the row into
    `focusedItem`, a double click does the same and then sends a change message. Dragging at
    the very end of the list asks the library's client for the next page; a row drags out as a
    file when it has a local "path", and inside the program as its web address otherwise.

    The tree may be changed on any thread (the search thread fills it under _searchLock). Its
    callbacks never wait: on the message thread they refresh at once, on another they post one
    refresh guarded by a weak reference. Everything else: message thread only. */
class ValueTreeTable : public ColorShiftingComponent,
                       public juce::TableListBoxModel,
                       public juce::DragAndDropTarget,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropContainer,
                       public juce::ValueTree::Listener,
                       public juce::ChangeListener,
                       public juce::ChangeBroadcaster
{
public:
    /** A table over the children of `tree`, with a column per property of its first child. */
    explicit ValueTreeTable (juce::ValueTree tree = juce::ValueTree ("rows"));
    ~ValueTreeTable() override;

    /** Replaces every column: one per name, in order, titled by the name up to its first "_"
        ("user_name" reads "user"); then columns 1 to 3 are set to 120, 65 and 70 within their limits. */
    void setColumnNames (juce::StringArray names);
    /** Views another tree's children (the search pane's fresh result tree). */
    void setDataTree (juce::ValueTree tree);
    /** Makes a deep copy of `item` the focused row (an invalid tree leaves none) and selects the
        row that is `item` itself, if any; with `notify`, listeners get a change message later. */
    void setFocusedItem (juce::ValueTree item, bool notify);

    /** The first non-empty of a row's "path", "download_link" and "preview_link". */
    static juce::String dragTextOf (const juce::ValueTree& row);
    /** The local file a drag from this event would hand to other applications: only a drag
        10 px or more long, begun below the header and off the scroll bars, of a row whose drag
        text is an absolute path; empty otherwise. */
    juce::String fileToDragOut (const juce::MouseEvent& e);
    /** When the list is scrolled to its very end and the library's client is idle, asks for the
        next page and scrolls back to 95 % of the range. True when the list was at its end. */
    bool pageAtEnd();

    // Component
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // TableListBoxModel, trees and drags
    void deleteKeyPressed (int) override {}
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeRedirected (juce::ValueTree&) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    int getColumnAutoSizeWidth (int columnId) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool rowIsSelected, juce::Component* existing) override;
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override { repaint(); }
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override {}
    void itemDropped (const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray&, int, int) override {}
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;

    juce::ValueTree dataTree;
    ValueTreeSorter sorter;
    juce::TableListBox table;
    juce::SharedResourcePointer<MySharedData> sharedData;
    /** The focused row's copy as its only child, or no child. Owners read it. */
    juce::ValueTree focusedItem { "focusedItem" };

private:
    /** Adds columns from a row's properties while the header has none; then refreshes. */
    void addColumnsFrom (const juce::ValueTree& child);
    /** Refreshes now on the message thread, else posts one refresh (carrying the first added
        child seen, for the columns). Never waits. */
    void treeChanged (const juce::ValueTree* added);
    void refreshList();
    juce::ValueTree rowAt (int row) const;

    juce::CriticalSection pendingLock;
    juce::ValueTree pendingChild;   // guarded by pendingLock
    bool refreshPosted = false;     // guarded by pendingLock

    JUCE_DECLARE_WEAK_REFERENCEABLE (ValueTreeTable)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeTable)
};
