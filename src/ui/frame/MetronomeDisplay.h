#pragma once

#include "framework/MySharedData.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/ShowingWatcher.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The metronome's beat cells: one per beat of the bar, filled from the left up to the
    current beat of the shared play head. Looks every 50 ms and repaints when the cells
    change. Message thread only. */
class MetronomeDisplay : public juce::Component,
                         public DisplayTimer
{
public:
    MetronomeDisplay();
    ~MetronomeDisplay() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** The last beat cell to fill for a position (cells 0 to it), or -1 for none: a tempo of
        0, a numerator below 1 or a negative beat position draws no cells. */
    static int lastFilledCell (const juce::AudioPlayHead::PositionInfo& position) noexcept;

private:
    /** The filled cells and the bar's beat count: all that paint draws from the play head. */
    std::pair<int, int> cellsNow() const;

    juce::SharedResourcePointer<MySharedData> sharedData;
    std::pair<int, int> shownCells { -1, 0 };

    /** Timer repaints are skipped while nobody can see them; the paint that shows the view again draws its state. */
    ShowingWatcher showing { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeDisplay)
};
