#include "platform/DisplayRefreshThrottle.h"

namespace
{
juce::Displays& displayList()
{
    // juce hands its list out read-only; the rate is the one field changed, and juce reads it
    // only to time the refresh.
    return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
}
}   // namespace

void DisplayRefreshThrottle::follow (bool anyWindowSeen)
{
    auto& displays = displayList().displays;
    if (! anyWindowSeen && ! (slowed && listIsSlowed()))
    {
        saved.clear();
        for (auto& d : displays)
        {
            saved.push_back (d.verticalFrequencyHz);
            d.verticalFrequencyHz = unseenRefreshHz;
        }
        slowed = true;
        tellWindows();
    }
    else if (anyWindowSeen && slowed)
    {
        // A list juce rebuilt since holds its own rates: those stay.
        if (listIsSlowed() && (size_t) displays.size() == saved.size())
            for (int i = 0; i < displays.size(); ++i)
                displays.getReference (i).verticalFrequencyHz = saved[(size_t) i];
        saved.clear();
        slowed = false;
        tellWindows();
    }
}

bool DisplayRefreshThrottle::listIsSlowed()
{
    for (const auto& d : displayList().displays)
        if (d.verticalFrequencyHz != unseenRefreshHz)
            return false;
    return true;
}

void DisplayRefreshThrottle::tellWindows()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        const auto window = (::Window) (juce::pointer_sized_uint) juce::ComponentPeer::getPeer (i)->getNativeHandle();
        if (window == 0)
            continue;
        // A gravity notice is the one news of a move that juce answers by reading the window's
        // place back from the server, so it changes nothing but the refresh rate juce looks up.
        // Sent with no mask, it goes to the window's creator, juce's own connection, and to no
        // host or window manager that watches the window.
        XEvent event {};
        event.xgravity.type = GravityNotify;
        event.xgravity.send_event = True;
        event.xgravity.display = system->getDisplay();
        event.xgravity.event = window;
        event.xgravity.window = window;
        x11->xSendEvent (system->getDisplay(), window, False, NoEventMask, &event);
    }
    x11->xFlush (system->getDisplay());
   #endif
}
