#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The result table: one row per child of the tree it was given, one column per property name.
    A press on a row puts a copy of it into `focusedItem`; a double click does the same and then
    sends a change message. The search pane keeps it hidden in its narrow layout. Message thread only. */
class ValueTreeTable : public juce::TableListBox,
                       public juce::ChangeBroadcaster,
                       private juce::TableListBoxModel
{
public:
    /** A table over the children of `tree`; columns come from setColumnNames. */
    explicit ValueTreeTable (juce::ValueTree tree = juce::ValueTree ("rows"));
    ~ValueTreeTable() override;

    /** Replaces every column: one per name, in order, titled by the name up to its first "_". */
    void setColumnNames (juce::StringArray names);
    /** Shows the children of another tree. */
    void setDataTree (juce::ValueTree tree);
    /** Makes a deep copy of `item` the focused row (an invalid tree leaves none); with `notify`,
        listeners get a change message later on the message thread. */
    void setFocusedItem (juce::ValueTree item, bool notify);

    juce::StringArray columnNames;
    juce::ValueTree dataTree;
    /** The focused row's copy as its only child, or no child. Owners read it. */
    juce::ValueTree focusedItem { "focusedItem" };

private:
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void cellClicked (int row, int column, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int column, const juce::MouseEvent&) override;

    juce::ValueTree selectedRow() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeTable)
};
