#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>
#include <vector>

/** Sets the rate of juce's display refresh. juce 7 on Linux refreshes each window at its
    display's rate, whether the window is mapped or not, by a timer whose every tick wakes juce's
    timer thread and the message thread several times; where a display names no rate (a virtual
    or remote one) it takes 100 Hz. A window left minimised cost the process about a fiftieth of a
    core in those wakes alone, and a shown one on such a display as much again over a display of
    60 Hz, for no frame of its own: views repaint at most 40 times a second.

    So while none of the process's windows can be seen every display refreshes at the unseen
    rate, and while one can be seen a display that names no rate refreshes at the rate of the
    common display; a display that names its rate keeps it. juce takes the rate from its list of
    displays each time the window system says a window moved, so the throttle writes the rates
    into that list and tells each window it moved. What rides the refresh (deferred
    notifications, view ticks) still comes, at the rate in force. The news reaches juce as an X11
    event, which the poll hands on should it wait in Xlib's queue (WindowMapWatcher). Message
    thread only. */
class DisplayRefreshThrottle
{
public:
    /** The refresh of a process whose windows cannot be seen: often enough for the deferred
        notifications that ride it. */
    static constexpr double unseenRefreshHz = 30.0;
    /** The refresh of a display that names no rate, while a window can be seen. */
    static constexpr double unnamedRefreshHz = 60.0;

    /** After each poll of the windows: writes the rates for windows seen or not into juce's
        display list where they differ, and has the windows read them again. A display list juce
        rebuilt meanwhile is read for the rates its displays name. */
    void follow (bool anyWindowSeen);

private:
    /** Has juce read the display list again for every window. */
    static void tellWindows();

    /** The rates the displays name, as juce's display list held them before it was written. */
    std::vector<std::optional<double>> named;
    /** The rates last written into the list. */
    std::vector<std::optional<double>> written;
};
