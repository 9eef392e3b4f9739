#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Knows whether a component is showing (it and every parent visible, on a window that is not
    minimised) without asking the window system each time: juce's isShowing() reads the window's
    minimised state from X11, a round trip, which per-frame code cannot afford. The answer is
    refreshed only when the component or an ancestor changes visibility, parent or window; the
    window announces minimising as a visibility change of its top component. Message thread only. */
class ShowingWatcher : private juce::ComponentMovementWatcher
{
public:
    /** Watches the component, which must outlive the watcher. */
    explicit ShowingWatcher (juce::Component& componentToWatch);
    ~ShowingWatcher() override;

    /** Whether the component was showing at the last change of its hierarchy and still has a
        window: juce takes a window off the desktop without telling the components in it. */
    bool isShowing() const { return showing && watched.getPeer() != nullptr; }

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { refresh(); }
    void componentVisibilityChanged() override { refresh(); }
    void refresh();

    juce::Component& watched;
    bool showing = false;

    JUCE_DECLARE_NON_COPYABLE (ShowingWatcher)
};
