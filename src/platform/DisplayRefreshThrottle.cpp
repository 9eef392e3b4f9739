#include "platform/DisplayRefreshThrottle.h"

#include <algorithm>

namespace
{
juce::Displays& displayList()
{
    // juce hands its list out read-only; the rate is the one field changed, and juce reads it
    // only to time the refresh.
    return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
}

/** A rate above this is the full one; at or below it, the slowed one. */
constexpr double slowRateMost = DisplayRefreshThrottle::unseenRefreshHz * 1.5;
/** After a restore, long enough for a busy window to hear of it. */
constexpr int restoreChecks = 10;
}   // namespace

DisplayRefreshThrottle::~DisplayRefreshThrottle()
{
    for (auto& c : counters)
        if (juce::ComponentPeer::isValidPeer (c->peer))
            c->peer->removeVBlankListener (c.get());
}

void DisplayRefreshThrottle::follow (bool anyWindowSeen)
{
    const double now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    const double elapsed = now - lastFollowSeconds;
    lastFollowSeconds = now;

    auto& displays = displayList().displays;
    bool changed = false;
    if (! anyWindowSeen && ! (slowed && listIsSlowed()))
    {
        saved.clear();
        for (auto& d : displays)
        {
            saved.push_back (d.verticalFrequencyHz);
            d.verticalFrequencyHz = unseenRefreshHz;
        }
        slowed = changed = true;
    }
    else if (anyWindowSeen && slowed)
    {
        restoredHz = 0.0;
        for (const auto& rate : saved)
            restoredHz = std::max (restoredHz, rate.value_or (100.0));   // juce's rate where a display names none
        // A list juce rebuilt since holds its own rates: those stay.
        if (listIsSlowed() && (size_t) displays.size() == saved.size())
            for (int i = 0; i < displays.size(); ++i)
                displays.getReference (i).verticalFrequencyHz = saved[(size_t) i];
        saved.clear();
        slowed = false;
        changed = true;
        restoreChecksLeft = restoreChecks;
    }
    if (changed)
        tellWindows();
    checkRates (elapsed, changed);
}

void DisplayRefreshThrottle::checkRates (double elapsedSeconds, bool justChanged)
{
    counters.erase (std::remove_if (counters.begin(), counters.end(),
                                    [] (const auto& c) { return ! juce::ComponentPeer::isValidPeer (c->peer); }),
                    counters.end());
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);
        if (std::none_of (counters.begin(), counters.end(), [peer] (const auto& c) { return c->peer == peer; }))
        {
            counters.push_back (std::make_unique<Counter> (peer));
            peer->addVBlankListener (counters.back().get());
        }
    }

    // A rate is judged only over a whole poll since the last change.
    const bool judge = ! justChanged && elapsedSeconds >= 0.1;
    const bool checkRestore = ! slowed && restoreChecksLeft > 0 && restoredHz > slowRateMost;
    if (judge && checkRestore)
        --restoreChecksLeft;
    for (auto& c : counters)
    {
        const double rate = (double) c->refreshes / elapsedSeconds;
        c->refreshes = 0;
        if (! judge)
            continue;
        if ((slowed && rate > slowRateMost) || (checkRestore && rate <= slowRateMost))
            tellWindow (*c->peer);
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
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        tellWindow (*juce::ComponentPeer::getPeer (i));
}

void DisplayRefreshThrottle::tellWindow (juce::ComponentPeer& peer)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    if (system == nullptr || system->getDisplay() == nullptr || window == 0)
        return;
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();
    // A gravity notice is the one news of a move that juce answers by reading the window's
    // place back from the server, so it changes nothing but the refresh rate juce looks up.
    // Sent with no mask, it goes to the window's creator, juce's own connection, and to no host
    // or window manager that watches the window.
    XEvent event {};
    event.xgravity.type = GravityNotify;
    event.xgravity.send_event = True;
    event.xgravity.display = system->getDisplay();
    event.xgravity.event = window;
    event.xgravity.window = window;
    x11->xSendEvent (system->getDisplay(), window, False, NoEventMask, &event);
    x11->xFlush (system->getDisplay());
   #else
    juce::ignoreUnused (peer);
   #endif
}
