#pragma once

#include "browser/SearchBox.h"
#include "browser/ResultEntryIndex.h"
#include "browser/SearchCols.h"
#include "browser/ValueTreeTable.h"
#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"

class API_Adaptor;
class InternalPlugin;

/** The search pane of one plug-in: a search box, a mode button, the pack and preset columns and
    a result table over one result tree. Each search runs twice: over the plug-in's own presets
    on the pane's "Preset Search" thread, and at the web service through the library's client,
    whose stored query (`currentSearch`) every pane of the process shares.

    The message thread never waits on a scan or a search: the local search holds _searchLock only
    while it writes one entry, waits for the library's lock in steps that check whether it should
    end, and is ended (not awaited) when a new search starts or the pane goes.

    Made and destroyed on the message thread; everything here runs there except searchLocal's
    run on the search thread. */
class SearchLayout : public ColorShiftingComponent,
                     public juce::ChangeListener,
                     public juce::Label::Listener,
                     public juce::Button::Listener
{
public:
    /** Builds the pane and starts its first search. `plugin` may be null (a pane with no
        presets of its own). */
    explicit SearchLayout (InternalPlugin* plugin);
    /** Ends the search (signal, then wait: no thread is killed) and stops listening. */
    ~SearchLayout() override;

    // A wheel or drag over the pane's own area goes no further.
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void paint (juce::Graphics&) override;
    /** Wide (w > 2 h): button and box at the top left, the table on the right three quarters.
        Narrow: box centred at the top, columns (and the hidden table) below it. */
    void resized() override;

    /** The search box's text becomes the query's text ("search" means none) and a search starts. */
    void labelTextChanged (juce::Label*) override;
    /** The mode button repeats the search. */
    void buttonClicked (juce::Button*) override;
    /** The library client's answers (merged into the results) and the table's double click (loads). */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Starts a search: ends the local one, replaces the result tree, restarts the local search
        and sends the query through the library's client. The argument is unused. */
    void refreshSearch (bool unused = false);
    /** Titles the mode button after the query's kind, shows it when audio is offered, lays out. */
    void refreshUI();

    //==============================================================================
    // Local search (SearchLayoutLocal.cpp).

    /** Message thread: ends a running local search and starts one for the current query. */
    void searchLocal();
    /** Files a copy of `preset` under its pack and under "All" of the current results; an entry
        already there (same "id", else same name ignoring case) takes its content when `update`
        is set. Message thread. */
    void addPresetResultToPack (const juce::String& packName, juce::ValueTree preset, bool update);
    /** Completes a pack node from the library's record of it, keeping the node's own "name".
        Message thread; when the library is busy it tries again a little later. */
    void refreshPack (juce::ValueTree pack);

    //==============================================================================
    // Online results (SearchLayoutOnline.cpp). Message thread.

    /** Merges one search answer: presets by pack and "All", or clips likewise; then takes its
        page and page count and, with `askNextPage`, asks for the next page up to page 20. */
    void addOnlineResults (juce::ValueTree answer, bool askNextPage = true);

    /** The "Preset Search" thread: one local search per run. */
    class SearchThread : public juce::Thread
    {
    public:
        explicit SearchThread (SearchLayout& owner);
        void run() override;

        SearchLayout* owner;
        /** What the run searches, set on the message thread before each start. */
        juce::String text;
        int kind = 2;
        juce::ValueTree target;
        /** Previous result trees and their indexes, released by the next whole run. */
        juce::Array<juce::ValueTree> retired;
        std::vector<ResultEntryIndex> retiredIndexes;
    };

    juce::SharedResourcePointer<MySharedData> sharedData;
    /** The library's web client; its stored query is the pane's. */
    API_Adaptor* libraryClient = nullptr;
    InternalPlugin* plugin = nullptr;
    juce::ValueTree results { "results" };
    SearchBox searchBox;
    ValueTreeTable resultTable { results };
    juce::TextButton modeButton;
    SearchCols columns;
    SearchThread searchThread { *this };
    bool offersAudio = false;

    /** How long the run waits between tries of a lock it must not block on. */
    static constexpr int lockRetryMs = 2;

private:
    /** The entries of the lists of the current results, guarded by _searchLock. */
    ResultEntryIndex entries;
    /** The last search answer merged, by address and arrival. */
    juce::String lastMergedAnswer;

    /** The search thread's work: filters copies of the plug-in's presets and packs into `target`. */
    void runLocalSearch (SearchThread& thread);
    /** The plug-in's pack tree, each pack with the library's record. The caller holds the
        library's lock. */
    juce::ValueTree packTreeOfPlugin (const juce::ValueTree& presets, const juce::String& product);
    /** The product whose packs the current kind lists. */
    juce::String packProduct (int kind) const;
    /** The library's record for a pack, copied; invalid when it has none. The caller holds the
        library's lock. */
    juce::ValueTree lookUpPackMeta (const juce::String& product, const juce::ValueTree& pack);
    /** Files `preset` into `tree`; `meta`, when valid, completes a pack node made for it. The
        caller holds _searchLock. Returns the pack node when it was made here. */
    juce::ValueTree fileInto (juce::ValueTree tree, const juce::String& packName, const juce::ValueTree& preset, bool update,
                              const juce::ValueTree& meta);
    /** Ends the search thread and waits for it; it checks often, so this is short. */
    void endLocalSearch();

    JUCE_DECLARE_WEAK_REFERENCEABLE (SearchLayout)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchLayout)
};
