#pragma once

#include "platform/WindowMapWatcher.h"
#include "ui/style/DisplayTimer.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** Knows whether a component is showing (it and every parent visible, on a window that can be
    seen) without asking the window system each time. Visibility is refreshed only when the
    component or an ancestor changes visibility, parent or window, or is brought to the front;
    whether the window can be seen (not unmapped, not minimised, not inside a host's hidden
    frame) comes from WindowMapWatcher's poll, since juce on Linux reports none of these.
    Message thread only. */
class ShowingWatcher : private juce::ComponentMovementWatcher,
                       private WindowMapWatcher::Listener
{
public:
    /** Watches the component, which must outlive the watcher. */
    explicit ShowingWatcher (juce::Component& componentToWatch);
    ~ShowingWatcher() override;

    /** Whether the component and its ancestors were visible at the last change of its
        hierarchy and its window (looked up each time: juce takes a window off the desktop
        without telling the components in it) could be seen at the last poll. */
    bool isShowing() const { return visibleToTheTop && WindowMapWatcher::isOnScreen (watched.getPeer()); }

    /** For a view that repaints from a timer: repaints it when its drawing changed, but only
        while it shows. A change while it does not is kept for the first call that finds it
        showing: the window's state is polled, so its first paint when shown again may come
        before the poll has seen it, and a change just after that paint would be lost. */
    void repaintIfShowing (bool changed)
    {
        repaintPending = repaintPending || changed;
        if (repaintPending && isShowing())
        {
            repaintPending = false;
            watched.repaint();
        }
    }

    /** For a timer that only decides the component's repaints, at the end of its tick: while
        the component does not show, stops the timer, so nothing wakes for it, and starts it
        again at its interval, with a tick at once, when the component may show again. That tick
        compares with the state the last one saw, as if the timer had never stopped. */
    void pauseWhileHidden (juce::Timer& timer) { pause (timer); }
    void pauseWhileHidden (DisplayTimer& timer) { pause (timer); }

    /** For a display refresh that only serves the component's drawing, from the refresh itself
        when it finds the component not showing: the windows' next poll lets the refresh go, so
        the display calls nothing of the component while it cannot be seen, and `attach` makes
        it again once the component may show. Let go from the poll, never from inside the
        refresh, which the display is calling. */
    void detachWhileHidden (juce::VBlankAttachment& refresh, std::function<juce::VBlankAttachment()> attach);

private:
    void windowsPolled() override;
    void resumeIfShowing();
    /** Makes a let-go refresh again once the component may show. */
    void reattachIfShowing();
    void listen (bool on);
    template <typename TimerType>
    void pause (TimerType& timer)
    {
        if (isShowing())
            return;
        const int interval = timer.getTimerInterval();
        timer.stopTimer();
        resumeOnceShown ([&timer, interval] {
            timer.startTimer (interval);
            timer.timerCallback();
        });
    }
    void resumeOnceShown (std::function<void()> restart);
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override
    {
        refresh();
        resumeIfShowing();
    }
    // The base tells of a change only when juce's isShowing() changed, which asks X11 for the
    // minimised state: every visibility message is taken instead.
    void componentVisibilityChanged() override {}
    void componentVisibilityChanged (juce::Component&) override;
    void componentBroughtToFront (juce::Component&) override;
    void refresh();

    juce::Component& watched;
    bool visibleToTheTop = false;
    bool repaintPending = false;
    /** A paused timer's restart, waiting for the component to show. */
    std::function<void()> onShown;
    /** A refresh found idle, let go at the next poll, and what makes it again. */
    juce::VBlankAttachment* idleRefresh = nullptr;
    std::function<juce::VBlankAttachment()> remakeRefresh;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (ShowingWatcher)
};
