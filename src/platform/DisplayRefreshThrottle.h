#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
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
    view ticks) still comes, at the lower rate.

    The news reaches juce as an X11 event, which can wait unread in Xlib's queue when another
    call on juce's connection read it there: each window's refreshes are counted, and a window
    whose rate is not yet the one asked for is told again at the next poll. Message thread only. */
class DisplayRefreshThrottle
{
public:
    /** The refresh of a process whose windows cannot be seen: often enough for the deferred
        notifications that ride it. */
    static constexpr double unseenRefreshHz = 30.0;

    ~DisplayRefreshThrottle();

    /** After each poll of the windows: slows the refresh when none was seen, restores it when
        one was. A display list juce rebuilt meanwhile is slowed again. */
    void follow (bool anyWindowSeen);

    bool isSlowed() const noexcept { return slowed; }

private:
    /** A window's refreshes since the last poll. */
    struct Counter : juce::ComponentPeer::VBlankListener
    {
        explicit Counter (juce::ComponentPeer* p) : peer (p) {}
        void onVBlank() override { ++refreshes; }
        juce::ComponentPeer* peer;
        int refreshes = 0;
    };

    /** Whether juce's display list holds the lowered rate on every display. */
    static bool listIsSlowed();
    /** Has juce read the display list again for the peer's window. */
    static void tellWindow (juce::ComponentPeer& peer);
    static void tellWindows();
    /** Counts every window's refreshes, and tells again a window whose rate over the last
        elapsed seconds is not yet the one asked for. */
    void checkRates (double elapsedSeconds, bool justChanged);

    bool slowed = false;
    /** The rates juce's display list held before it was slowed. */
    std::vector<std::optional<double>> saved;
    /** The rate the windows come back to, and for how many polls it is still checked. */
    double restoredHz = 0.0;
    int restoreChecksLeft = 0;
    std::vector<std::unique_ptr<Counter>> counters;
    double lastFollowSeconds = 0.0;
};
