#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A results table whose rows are the children of a tree and whose columns are property names
    of those children. Message thread only. */
class ValueTreeTable : public juce::TableListBox,
                       private juce::TableListBoxModel
{
public:
    ValueTreeTable();
    ~ValueTreeTable() override;

    /** Makes one column per property name, in order, replacing the columns there were. */
    void setColumnNames (juce::StringArray names);
    /** Shows the children of `rows`. */
    void setRows (juce::ValueTree rows);

    juce::StringArray columnNames;
    juce::ValueTree rows { "rows" };
    /** Called with a row's tree when it is double-clicked. */
    std::function<void (juce::ValueTree)> onRowChosen;

private:
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void cellDoubleClicked (int row, int column, const juce::MouseEvent&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeTable)
};
