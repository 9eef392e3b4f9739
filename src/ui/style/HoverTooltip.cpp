/*
 * Keeps a count of windows under the pointer, shared by all instances, and holds one tooltip
 * window only while that count is above zero. Mouse events and the window poll both end in
 * setUnderPointer, which changes the count and starts or stops this object's listening to the
 * poll.
 */
#include "ui/style/HoverTooltip.h"

HoverTooltip::HoverTooltip (juce::Component& window)
    : watched (window)
{
    watched.addMouseListener (this, true);
}

HoverTooltip::~HoverTooltip()
{
    watched.removeMouseListener (this);
    // Gives back this window's place in the count, so that destroying it under the pointer does
    // not leave the tooltip window behind.
    setUnderPointer (false);
}

juce::TooltipWindow* HoverTooltip::getWindow() const noexcept { return shared->window.get(); }

void HoverTooltip::mouseEnter (const juce::MouseEvent&) { setUnderPointer (true); }

void HoverTooltip::mouseMove (const juce::MouseEvent&)
{
    // Only where the poll agrees the window shows, or the two would make and drop it by turns.
    if (! underPointer && WindowMapWatcher::isOnScreen (watched.getPeer()))
        setUnderPointer (true);
}

void HoverTooltip::windowsPolled()
{
    if (! WindowMapWatcher::isOnScreen (watched.getPeer()))
        setUnderPointer (false);
}

void HoverTooltip::mouseExit (const juce::MouseEvent&)
{
    if (! watched.isMouseOver (true))
        setUnderPointer (false);
}

void HoverTooltip::setUnderPointer (bool under)
{
    // Repeated enters or exits must not count twice.
    if (under == underPointer)
        return;
    underPointer = under;
    if (under)
        WindowMapWatcher::addListener (this);
    else
        WindowMapWatcher::removeListener (this);
    auto& s = *shared;
    s.windowsUnderPointer += under ? 1 : -1;
    if (s.windowsUnderPointer > 0 && s.window == nullptr)
    {
        s.window = std::make_unique<juce::TooltipWindow>();
        s.window->setOpaque (false);
        s.window->setWantsKeyboardFocus (false);
    }
    else if (s.windowsUnderPointer == 0)
        s.window = nullptr;
}
