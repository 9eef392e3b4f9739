#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>
#include <vector>

/** Slows juce's display refresh while none of the process's windows can be seen. juce 7 on
    Linux refreshes each window at its display's rate (100 times a second where the display names
    none) whether the window is mapped or not, by a timer whose every tick wakes juce's timer
    thread and the message thread several times: a window left minimised cost the process about
    a fiftieth of a core in those wakes alone. juce takes the rate from its list of displays each
    time the window system says a window moved, so the throttle lowers every display's rate in
    that list and tells each window it moved; once a window can be seen again it puts the rates
    back and tells the windows again. What rides the refresh meanwhile (deferred notifications,
    view ticks) still comes, at the lower rate. The news reaches juce as an X11 event, which the
    poll hands on should it wait in Xlib's queue (WindowMapWatcher). Message thread only. */
class DisplayRefreshThrottle
{
public:
    /** The refresh of a process whose windows cannot be seen: often enough for the deferred
        notifications that ride it. */
    static constexpr double unseenRefreshHz = 30.0;

    /** After each poll of the windows: slows the refresh when none was seen, restores it when
        one was. A display list juce rebuilt meanwhile is slowed again. */
    void follow (bool anyWindowSeen);

private:
    /** Whether juce's display list holds the lowered rate on every display. */
    static bool listIsSlowed();
    /** Has juce read the display list again for every window. */
    static void tellWindows();

    bool slowed = false;
    /** The rates juce's display list held before it was slowed. */
    std::vector<std::optional<double>> saved;
};
