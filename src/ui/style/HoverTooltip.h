#pragma once

#include "platform/WindowMapWatcher.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** Tooltips for one of the product's windows, shown through a tooltip window that exists only
    while the pointer is over one of them. juce's tooltip window asks the window system where the
    pointer is eight times a second for as long as it exists, and makes the desktop ask ten times
    more: a window left open beside the host paid both round trips every second of a session.
    Every window with one of these shares a single tooltip window, so a window inside another
    never shows a tip twice. Made again when the pointer comes back, it shows a tip after the
    same delay. A window that can no longer be seen (minimised, unmapped, a host's hidden editor)
    counts the pointer out at the windows' next poll, since the window system may tell it of no
    leave; the next move over it counts the pointer in again. Message thread only. */
class HoverTooltip : private juce::MouseListener,
                     private WindowMapWatcher::Listener
{
public:
    /** Follows the pointer over the window, which must outlive this. */
    explicit HoverTooltip (juce::Component& window);
    ~HoverTooltip() override;

    /** The shared tooltip window while the pointer is over a window that has one, else null. */
    juce::TooltipWindow* getWindow() const noexcept;

    void mouseEnter (const juce::MouseEvent&) override;
    /** Counts the pointer out once it has left the window, not when it only moved from one
        child to another: juce tells of the component under the pointer before this exit. */
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;

private:
    struct Shared
    {
        int windowsUnderPointer = 0;
        std::unique_ptr<juce::TooltipWindow> window;
    };

    void setUnderPointer (bool);
    void windowsPolled() override;

    juce::Component& watched;
    bool underPointer = false;
    juce::SharedResourcePointer<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltip)
};
