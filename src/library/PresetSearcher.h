#pragma once

#include "framework/InternalPlugin.h"

/** Searches an InternalPlugin's preset folders and rebuilds its preset lists.
    Its 400 ms timer starts the search thread, for the product processor only. */
class InternalPlugin::PresetSearcher : public juce::Thread,
                                       public juce::Timer
{
public:
    /** What the next search looks for; empty at construction. */
    struct SearchParameters
    {
        juce::String text;
        juce::StringArray tags;
    };

    enum Mode
    {
        rebuildListsMode = 1,
        searchMode = 2
    };

    /** Makes the idle searcher of one object. */
    explicit PresetSearcher (InternalPlugin& owner);
    ~PresetSearcher() override;

    /** Starts the search thread when it is due; stops itself once finished. */
    void timerCallback() override;
    void run() override;

    /** True once the search has run to its end. */
    bool isFinished() const noexcept { return finished.load(); }

    SearchParameters searchParameters;
    juce::ValueTree tree;
    std::atomic<int> mode { searchMode };

private:
    juce::WeakReference<InternalPlugin> plugin;
    juce::SharedResourcePointer<MySharedData> sharedData;
    std::atomic<bool> finished { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSearcher)
};
