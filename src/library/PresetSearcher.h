#pragma once

#include "framework/InternalPlugin.h"

/** Keeps an InternalPlugin's preset list in step with its preset folders and the library's
    index, on the "Preset Searching" thread. A refresh (job 1) walks the factory and user folders
    into the library's list for the plug-in and hands list and names to the message thread; the
    deep refresh (job 2), started once by the 400 ms timer of the product processor only, fills
    the library's local entries from their files and consolidates the list.

    The owner holds it and stops its thread before going. */
class InternalPlugin::PresetSearcher : public juce::Thread,
                                       public juce::Timer
{
public:
    enum Job
    {
        noJob = 0,
        refreshJob = 1,
        deepRefreshJob = 2
    };

    /** Makes the idle searcher of one object; the owner starts its timer. */
    explicit PresetSearcher (InternalPlugin& owner);
    /** Stops the thread (signal, then up to 1000 ms). */
    ~PresetSearcher() override;

    /** Starts a refresh when the thread is idle; a request while it runs is dropped. Any thread
        but the audio one. */
    void requestRefresh();

    /** Message thread: starts the product processor's one deep refresh when the thread is idle;
        stops the timer once it is done, and at its first call on any other processor. */
    void timerCallback() override;
    /** The thread's body: runs the job selected by `job`. */
    void run() override;

    /** The folder walk of a refresh: registers every preset file below folder in the library's
        list for the owner, renaming files not in proper case and setting broken ones of the
        owner's user folder aside as damaged. Searcher's thread. */
    void addPresetFromDir (const juce::File& folder);
    /** The deep refresh: fills local entries from their files, then consolidates the list.
        Searcher's thread. */
    void deepRefresh();

    /** What the next start of the thread does (Job); 0 until the first request. */
    std::atomic<int> job { noJob };
    /** Set once the deep refresh has run, also when it ended early; never cleared. */
    std::atomic<bool> deepRefreshDone { false };

private:
    /** Job 1: walks both folders, then hands the list and its names to the message thread. */
    void refresh();
    /** A preset lying directly in the owner's folder: a user file moves into its pack folder
        ("User" without a pack), or goes when that folder holds the name already; the entry then
        points there. False when the entry has no file and should go. Library lock held. */
    static bool settleLoosePreset (InternalPlugin& owner, juce::ValueTree& entry);
    /** The library's list for the owner's name, or invalid when there is no library. */
    juce::ValueTree presetsListFor (const juce::String& name);

    juce::WeakReference<InternalPlugin> plugin;
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSearcher)
};
