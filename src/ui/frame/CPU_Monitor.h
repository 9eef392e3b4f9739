#pragma once

#include "ui/style/DisplayTimer.h"
#include "ui/style/ShowingWatcher.h"
#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** The header's CPU meter: a bar and a percentage of how much of each block's duration the
    plug-in needed, rising at once and falling slowly. Message thread only; it reads the
    plug-in's cpuLoad, which the audio thread stores atomically. */
class CPU_Monitor : public juce::Component,
                    public DisplayTimer
{
public:
    /** Shows the load of the plug-in (not owned; may be null, which shows nothing). */
    explicit CPU_Monitor (InternalPlugin* processor);
    ~CPU_Monitor() override;

    void paint (juce::Graphics&) override;
    /** Repaints when the load or the smoothed value would draw differently; an engine that
        does not run, or runs evenly, leaves the meter as it is. */
    void timerCallback() override;

    /** The smoothed load shown, 0 to 1. */
    float getShownLoad() const noexcept { return shownLoad; }

    /** The smoothing step of one paint: instant rise, 5 % of the difference per step down,
        limited to 0..1; a NaN load keeps the shown value. */
    static float smooth (float shown, float load) noexcept;

private:
    InternalPlugin* processor;
    float shownLoad = 0.0f;
    /** The load the last tick saw; NaN while the engine reports none. */
    float tickedLoad = 0.0f;

    /** Timer repaints are skipped while nobody can see them; the paint that shows the view again draws its state. */
    ShowingWatcher showing { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CPU_Monitor)
};
