#pragma once

#include "platform/WindowMapWatcher.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** A view's periodic tick with juce::Timer's calls, for a view that polls state it shows. While
    the view is on a window the ticks ride the window's display refresh, which comes anyway: a
    juce::Timer of its own costs each tick a round trip between juce's timer thread and the
    message thread, several wakes of each, and an idle window's cost is mostly such wakes. Off a
    window (no peer yet, or a host that has not attached its editor) a juce::Timer ticks instead,
    so the ticks never stop for good. A tick comes once the interval has passed, at the first
    refresh after it. Message thread only. */
class DisplayTimer : private juce::Timer,
                     private juce::ComponentListener,
                     private juce::ComponentPeer::VBlankListener,
                     private WindowMapWatcher::Listener
{
public:
    /** Ticks for the component, which must outlive the timer (a base or member of it). */
    explicit DisplayTimer (juce::Component& owner);
    ~DisplayTimer() override;

    void timerCallback() override = 0;

    /** Starts, or restarts from now, ticks every intervalMs; 0 or less stops them. */
    void startTimer (int intervalMs);
    void stopTimer();
    int getTimerInterval() const noexcept { return interval; }
    bool isTimerRunning() const noexcept { return interval > 0; }

    /** Refreshes jitter: one a hair before the interval is over still ticks, so a tick of 50 ms
        comes every 5 refreshes at 100 Hz and not every 6. */
    static constexpr double toleranceMs = 1.0;

private:
    void componentParentHierarchyChanged (juce::Component&) override { follow(); }
    void onVBlank() override;
    // juce takes a window off the desktop without telling the components in it; the poll of
    // the windows notices it went.
    void windowsPolled() override { follow(); }
    /** Listens to the refresh of the owner's window, or runs the timer when it has none. */
    void follow();

    juce::Component& owner;
    juce::ComponentPeer* display = nullptr;
    int interval = 0;
    double lastTickMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (DisplayTimer)
};
