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
    const auto listHolds = [&displays] (const std::vector<std::optional<double>>& rates) {
        if ((size_t) displays.size() != rates.size())
            return false;
        for (int i = 0; i < displays.size(); ++i)
            if (displays.getReference (i).verticalFrequencyHz != rates[(size_t) i])
                return false;
        return true;
    };
    // A list juce rebuilt holds what its displays name again.
    if (! listHolds (written))
    {
        named.clear();
        for (const auto& d : displays)
            named.push_back (d.verticalFrequencyHz);
    }

    const auto seenRate = [] (std::optional<double> rate) { return rate.value_or (0.0) > 0.0 ? *rate : unnamedRefreshHz; };
    std::vector<std::optional<double>> wanted;
    for (const auto& rate : named)
        wanted.push_back (anyWindowSeen ? seenRate (rate) : unseenRefreshHz);
    const bool changed = ! listHolds (wanted);
    if (changed)
        for (int i = 0; i < displays.size(); ++i)
            displays.getReference (i).verticalFrequencyHz = wanted[(size_t) i];
    written = std::move (wanted);
    if (changed)
        tellWindows();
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
