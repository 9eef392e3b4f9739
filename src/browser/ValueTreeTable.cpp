#include "browser/ValueTreeTable.h"

ValueTreeTable::ValueTreeTable() { setModel (this); }

ValueTreeTable::~ValueTreeTable() { setModel (nullptr); }

void ValueTreeTable::setColumnNames (juce::StringArray names)
{
    columnNames = names;
    getHeader().removeAllColumns();
    for (int i = 0; i < names.size(); ++i)
        getHeader().addColumn (names[i], i + 1, 100);
    updateContent();
}

void ValueTreeTable::setRows (juce::ValueTree newRows)
{
    rows = newRows;
    updateContent();
    repaint();
}

int ValueTreeTable::getNumRows() { return rows.getNumChildren(); }

void ValueTreeTable::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    if (selected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId));
}

void ValueTreeTable::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    g.setColour (findColour (juce::ListBox::textColourId));
    const auto text = rows.getChild (row).getProperty (juce::Identifier (columnNames[column - 1])).toString();
    g.drawText (text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

void ValueTreeTable::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    if (onRowChosen && juce::isPositiveAndBelow (row, rows.getNumChildren()))
        onRowChosen (rows.getChild (row));
}
