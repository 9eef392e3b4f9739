#pragma once

#include "platform/DisplayRefreshThrottle.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

/** Knows which desktop windows can be seen, for views that draw only what somebody sees.
    juce 7 on Linux tells a window nothing when it is unmapped or minimised: it ignores X11's
    unmap events, and its isMinimised() reads a state only a window manager writes, by a round
    trip each time. So each window known here is asked once every pollIntervalMs whether it is
    viewable (mapped, and every X11 parent mapped: a host that hides a plug-in's editor unmaps
    the window our editor lives in) and not minimised; views read the cached answer for free.
    Every window of the process is asked, and the display refresh follows whether any can be
    seen (DisplayRefreshThrottle). Message thread only. */
class WindowMapWatcher : private juce::Timer,
                         private juce::DeletedAtShutdown
{
public:
    /** How often the known windows are asked: a window shown again starts drawing within this. */
    static constexpr int pollIntervalMs = 200;

    /** Whether the peer's window could be seen at the last poll. A window not seen before is
        asked now; null is never on screen. */
    static bool isOnScreen (const juce::ComponentPeer* peer);

    /** Asks every known window now, as the next poll would. */
    static void pollNow();

    /** Has the peer's window asked again at its next look-up, when a component learns that its
        window was shown or hidden: juce's own showing and hiding must not wait for the next poll. */
    static void askAgain (const juce::ComponentPeer* peer);

    /** Told after every poll, for whoever waits for a window to be seen again; a listener
        starts the poll while the process has a window. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void windowsPolled() = 0;
    };
    static void addListener (Listener* listener);
    static void removeListener (Listener* listener);

    ~WindowMapWatcher() override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (WindowMapWatcher)

private:
    WindowMapWatcher() = default;
    void timerCallback() override;
    /** Whether the window system would show the peer's window now: a round trip. */
    static bool askWindowSystem (const juce::ComponentPeer& peer);
    /** juce reads the window system's events when its connection has data, but a round trip on
        that connection (the poll's own, or juce's) reads every event that came before its reply
        into Xlib's queue, where nothing looks for them until more data comes: a press, or the
        refresh throttle's news of a rate, could wait there for seconds. The poll hands them on. */
    static void dispatchQueuedEvents();

    struct Known
    {
        const juce::ComponentPeer* peer;
        bool onScreen;
        bool stale;
    };
    std::vector<Known> known;
    juce::ListenerList<Listener> listeners;
    DisplayRefreshThrottle refresh;
};
