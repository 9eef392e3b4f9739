#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <deque>
#include <unordered_map>

/** Finds the entry of a result list that stands for a preset: the first with its "id", else the
    first with its name ignoring case. Lists only grow, so each is read once, in steps, as it
    grows; filing thousands of presets stays linear. Used under _searchLock only, by whichever
    thread writes the result tree. */
class ResultEntryIndex
{
public:
    /** The entry of `list` for `preset`; invalid when there is none. */
    juce::ValueTree find (const juce::ValueTree& list, const juce::ValueTree& preset);
    /** Takes an entry's id and name again after its content was replaced. */
    void noteChanged (const juce::ValueTree& list, const juce::ValueTree& entry);
    /** Forgets every list: a new result tree begins. */
    void clear() { lists.clear(); }

private:
    struct Known
    {
        int counted = 0;
        std::unordered_map<juce::String, juce::ValueTree> byId, byName;
    };

    Known& knownOf (const juce::ValueTree& list);
    static void note (Known& known, const juce::ValueTree& entry);

    std::deque<std::pair<juce::ValueTree, Known>> lists;   // few: one per pack
};
