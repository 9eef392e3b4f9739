#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Knows whether a component is showing (it and every parent visible, on a window) without
    asking the window system each time. The answer is refreshed only when the component or an
    ancestor changes visibility, parent or window, or is brought to the front. Message thread
    only.

    A minimised window counts as showing. juce's isShowing() asks X11 for the minimised state,
    a round trip per-frame code cannot afford, and on Linux juce reports a restore only when
    the window also moves or resizes: a cached "minimised" could outlast the minimising and
    freeze every view in the window. A minimised window's views keep asking for frames, which
    costs what it did before any of them stood still. */
class ShowingWatcher : private juce::ComponentMovementWatcher
{
public:
    /** Watches the component, which must outlive the watcher. */
    explicit ShowingWatcher (juce::Component& componentToWatch);
    ~ShowingWatcher() override;

    /** Whether the component and its ancestors were visible at the last change of its
        hierarchy and it still has a window: juce takes a window off the desktop without
        telling the components in it. */
    bool isShowing() const { return visibleToTheTop && watched.getPeer() != nullptr; }

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { refresh(); }
    // The base tells of a change only when juce's isShowing() changed, which includes the
    // minimised state: every visibility message is taken instead.
    void componentVisibilityChanged() override {}
    void componentVisibilityChanged (juce::Component&) override;
    void componentBroughtToFront (juce::Component&) override;
    void refresh();

    juce::Component& watched;
    bool visibleToTheTop = false;

    JUCE_DECLARE_NON_COPYABLE (ShowingWatcher)
};
