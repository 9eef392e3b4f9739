#include "browser/ValueTreeTable.h"
#include "browser/BrowserHelpers.h"

ValueTreeTable::ValueTreeTable (juce::ValueTree tree) : dataTree (tree) { setModel (this); }

ValueTreeTable::~ValueTreeTable() { setModel (nullptr); }

void ValueTreeTable::setColumnNames (juce::StringArray names)
{
    columnNames = names;
    auto& header = getHeader();
    header.removeAllColumns();
    for (int i = 0; i < names.size(); ++i)
    {
        const auto title = names[i].upToFirstOccurrenceOf ("_", false, false);
        header.addColumn (title, i + 1, 100);
    }
    updateContent();
}

void ValueTreeTable::setDataTree (juce::ValueTree tree)
{
    dataTree = tree;
    updateContent();
    repaint();
}

void ValueTreeTable::setFocusedItem (juce::ValueTree item, bool notify)
{
    focusedItem.removeAllChildren (nullptr);
    if (item.isValid())
        focusedItem.appendChild (item.createCopy(), nullptr);
    if (notify)
        sendChangeMessage();
}

// A search thread writes the result trees under _searchLock; the table reads them under it too.
int ValueTreeTable::getNumRows()
{
    const juce::ScopedLock sl (_searchLock);
    return dataTree.getNumChildren();
}

void ValueTreeTable::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    if (selected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId));
}

void ValueTreeTable::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    const auto& property = columnNames[column - 1];
    if (property.isEmpty())
        return;
    g.setColour (findColour (juce::ListBox::textColourId));
    juce::String text;
    {
        const juce::ScopedLock sl (_searchLock);
        text = dataTree.getChild (row).getProperty (juce::Identifier (property)).toString();
    }
    g.drawText (text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

juce::ValueTree ValueTreeTable::selectedRow() const
{
    const juce::ScopedLock sl (_searchLock);
    return dataTree.getChild (getSelectedRow());
}

void ValueTreeTable::cellClicked (int, int, const juce::MouseEvent&) { setFocusedItem (selectedRow(), false); }

void ValueTreeTable::cellDoubleClicked (int, int, const juce::MouseEvent&) { setFocusedItem (selectedRow(), true); }
