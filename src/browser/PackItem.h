#pragma once

#include "browser/SearchCols.h"

class API_Adaptor;

/** One tile of the pack column: for now its pack's name. The column writes `node` and
    `selected`. Message thread only. */
class SearchCols::PackColumn::PackItem : public ColorShiftingComponent
{
public:
    PackItem (juce::ValueTree node, API_Adaptor* client);
    void paint (juce::Graphics&) override;
    /** Repaints with the node's current state. */
    void refreshUI();
    /** Asks the web service for the first page of the pack's contents: clips for a pack with a
        "producer", else presets for a pack with an "id"; nothing for another. */
    void viewPackItems();

    juce::ValueTree node;
    bool selected = false;
    API_Adaptor* client = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackItem)
};
