#pragma once

#include "browser/SearchCols.h"

/** One row of the preset column: for now its result's name ("title" when it has one). The
    column writes `node` and `selected`. Message thread only. */
class SearchCols::PresetColumn::PresetItem : public ColorShiftingComponent
{
public:
    explicit PresetItem (juce::ValueTree node);
    void paint (juce::Graphics&) override;
    /** Repaints with the node's current state. */
    void refreshUI();

    juce::ValueTree node;
    bool selected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetItem)
};
