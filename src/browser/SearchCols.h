#pragma once

#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"

#include <unordered_set>

class API_Adaptor;
class InternalPlugin;

/** The search pane's two columns: pack tiles on the left, the selected pack's presets or clips as
    rows on the right. They follow the pane's result tree as the local and online searches fill
    it; a click selects, a double click loads, a click in a row's last 19 px downloads its asset,
    and scrolling to the end or "Load More" asks for further pages.

    The result tree is written on the "Preset Search" thread as well as on the message thread, so
    its callbacks here only post to the message thread, with weak references, and never wait.
    Everything else: message thread only. */
class SearchCols : public ColorShiftingComponent,
                   private juce::ScrollBar::Listener,
                   public juce::ValueTree::Listener
{
public:
    /** The pack tiles. */
    class PackColumn : public ColorShiftingComponent
    {
    public:
        class PackItem;

        PackColumn();
        ~PackColumn() override;
        void paint (juce::Graphics&) override {}
        /** Selected tiles are square, others half as high, 2 px apart; 16 px below the last. */
        void resized() override;
        /** Deletes every tile and unselects the pack. */
        void clear();
        /** Marks the tiles whose node is `selectedPack`. */
        void updateSelection();

        juce::ValueTree selectedPack;
        juce::SharedResourcePointer<MySharedData> sharedData;
        juce::OwnedArray<PackItem> items;
    };

    /** The rows of the selected pack, with "Load More" below them. */
    class PresetColumn : public ColorShiftingComponent,
                         private juce::Timer
    {
    public:
        class PresetItem;

        PresetColumn();
        ~PresetColumn() override;
        void paint (juce::Graphics&) override {}
        /** Rows 20 high every 24 px; the button 8 px below, the column 16 px below it. */
        void resized() override;
        /** The same, placing only the rows from `firstRow` on (those above have not moved). */
        void layOutFrom (int firstRow);
        /** Deletes every row (the button leaves too, until the next layout) and unselects the row. */
        void clear();
        /** Shows a list's children with "name" or "title", reusing rows by position. */
        void setPresets (juce::ValueTree list);
        /** Marks the rows whose node is `selectedNode`. */
        void updateSelection();

        /** Whether a row shows an entry of this title or name (rows are kept one per each). */
        bool showsEntryLike (const juce::ValueTree& entry) const;
        /** Appends or inserts a row for an entry at an index (-1: at the end). */
        void addRow (const juce::ValueTree& entry, int index);

        juce::ValueTree shownList;
        juce::ValueTree selectedNode;
        juce::TextButton loadMoreButton { "Load More" };
        juce::OwnedArray<PresetItem> items;

    private:
        void forgetRows();
        /** Deletes a share of the retired rows a tick, until none is left. */
        void timerCallback() override;

        /** Rows of earlier lists, deleted a few hundred a tick: a keystroke that replaces
            thousands of rows does not stall the message thread for their deletion. */
        juce::OwnedArray<PresetItem> retiredRows;
        static constexpr int rowsDeletedPerTick = 500;
        bool layingOut = false;
        std::unordered_set<juce::String> shownTitles, shownNames;
    };

    explicit SearchCols (InternalPlugin* plugin);
    ~SearchCols() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Shows or hides "Load More" and, when shown, asks for more of the selected pack. */
    void checkForMorePresets();
    /** Queues the download of a result's asset unless it is on disk already. */
    void downloadAsset (juce::ValueTree node);
    /** Points the columns at a result tree and follows it. */
    void setResults (juce::ValueTree tree);

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}

    InternalPlugin* plugin = nullptr;
    juce::SharedResourcePointer<MySharedData> sharedData;
    API_Adaptor* libraryClient = nullptr;
    juce::ValueTree results;
    PackColumn packColumn;
    PresetColumn presetColumn;
    juce::Viewport packViewport, presetViewport;

private:
    /** What the result tree's callbacks noted for the next flush. */
    struct Pending
    {
        bool packs = false;
        bool rowsChanged = false;
        juce::Array<juce::ValueTree> rows, tiles;
    };

    /** Notes a change under pendingLock and posts one flush for all notes made until it runs.
        Any thread; never waits for the message thread. */
    void post (const std::function<void (Pending&)>& note);
    /** Message thread: turns the notes into tiles, rows and refreshes. */
    void flushPending();

    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    /** Message thread: adds tiles for packs not shown yet and shows the selected pack's list. */
    void rebuildPacks();
    void selectPack (juce::ValueTree pack);
    void showListOf (juce::ValueTree pack);
    void loadMore();
    void rowClicked (int index, const juce::MouseEvent& e);
    void tileClicked (juce::ValueTree pack, const juce::MouseEvent& e);
    bool wantsInspection (const juce::MouseEvent& e) const;

    static constexpr int rowsPerFlush = 200;
    juce::CriticalSection pendingLock;
    Pending pending;            // guarded by pendingLock
    bool flushPosted = false;   // guarded by pendingLock

    JUCE_DECLARE_WEAK_REFERENCEABLE (SearchCols)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchCols)
};
