#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Orders the children of a value tree by one property, then by a tie-break property: texts
    compare naturally (a run of digits by its value, so "a2" comes before "a10") and ignoring
    case. A comparator for juce::ValueTree::sort. Pure; any thread, under whatever lock guards
    the tree being sorted. */
struct ValueTreeSorter
{
    /** The property that orders the children; empty orders nothing. */
    juce::String sortProperty;
    /** Compared when two children are equal on sortProperty; empty for none. */
    juce::String tieBreakProperty;

    /** Negative, 0 or positive as `first` comes before, with or after `second`. Invalid trees,
        an empty sortProperty or a `first` without properties compare equal. */
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;
};
