#pragma once

#include "browser/SearchCols.h"
#include "browser/ValueTreeTable.h"

/** One row of the preset column: a preset, a library sample or track, or an online asset. A
    press in its left 20 px previews it (its local audio file, else the file its address
    downloads to, else the address streamed); a drag of 10 px carries its file or address to the
    program's drop targets. Hovering brightens it and it fades back over half a second. The
    column writes `node` and `selected`; selection and downloads are the column's. Message
    thread only. */
class SearchCols::PresetColumn::PresetItem : public ColorShiftingComponent,
                                             private juce::Timer,
                                             public juce::DragAndDropContainer
{
public:
    explicit PresetItem (juce::ValueTree node);
    ~PresetItem() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}
    /** Repaints with the node's current state. */
    void refreshUI();

    /** Whether the preview player is now playing this row's asset. */
    bool isBeingPreviewed() const;
    /** The file the row shows as its own: the download location of its address, or its
        existing local file, or its preset file. */
    juce::File localFile() const;
    /** "title" when the node has one (even empty), else "name". */
    juce::String displayName() const;

    juce::ValueTree node;
    /** The hover fade's step: 0 while hovered, up to 50 after; 100 before any hover. */
    int fadeCounter = 100;
    juce::SharedResourcePointer<MySharedData> sharedData;
    bool selected = false;

    /** The width of the play zone at the row's left. */
    static constexpr int playZoneWidth = 20;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetItem)
};
