#pragma once

#include "framework/MySharedData.h"

class ValueTreeTable;

/** One cell of the result table: one property of its row, with fallback keys per column, coloured
    by the state of the row's asset (local, downloadable, downloaded, missing) and by hover. The
    "name" and "title" cells of a row with an asset carry a play icon (a stop icon while the row
    is previewed) that starts the preview; a click anywhere on a previewed row stops it. A click
    focuses the row, a double click also tells the table's listeners; a drag carries the row's
    file or address inside the program. An administrator's popup click opens adminMenuCallback's
    menu. Message thread only. */
class CellComponent : public juce::Component,
                      public juce::DragAndDropContainer
{
public:
    /** A cell of `table` showing the property `property` of the row `node`. */
    CellComponent (juce::ValueTree node, juce::String property, ValueTreeTable* table);

    /** The text shown, after the column's fallbacks and formats. */
    juce::String getCellTextValue() const;
    /** The row's asset: its first web link ("download_link", "preview_link"), else its "path",
        else the service's "audioclip/download/" address of an "id" of 1 or more. */
    juce::String getNodeAssetURL() const;
    /** Whether the preview player is playing this row's asset now. */
    bool isCurrentlyPreviewing() const;
    /** Whether the cell carries a play or stop icon: a "name" or "title" cell of a row whose
        asset is not empty and is no preset file (".fx"). */
    bool hasPlayIcon() const;
    /** The popup menu of an administrator's click on this cell; asks the service for the
        product's packs first (blocking, up to 5000 ms to connect). */
    juce::PopupMenu makeAdminMenu() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The row; the table re-assigns it when it refreshes the cell. */
    juce::ValueTree node;
    /** The column's property (its title); kept when the cell is reused. */
    juce::String property;
    ValueTreeTable* table = nullptr;
    juce::SharedResourcePointer<MySharedData> sharedData;
    /** Whether the cell's row is selected; the table writes it. */
    bool selected = false;

private:
    bool isIconColumn() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CellComponent)
};

/** Carries out the choice of a cell's administration menu: 1 deletes the row's preset online and
    leaves the cell without row; 1000 + id adds it to the pack of that id; anything else (0 for
    a dismissed menu, the information rows) does nothing. Message thread; null cells are ignored. */
void adminMenuCallback (int result, CellComponent* cell);
