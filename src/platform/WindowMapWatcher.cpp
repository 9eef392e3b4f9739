#include "platform/WindowMapWatcher.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

JUCE_IMPLEMENT_SINGLETON (WindowMapWatcher)

WindowMapWatcher::~WindowMapWatcher()
{
    stopTimer();
    clearSingletonInstance();
}

bool WindowMapWatcher::isOnScreen (const juce::ComponentPeer* peer)
{
    if (peer == nullptr)
        return false;
    auto& self = *getInstance();
    for (auto& k : self.known)
        if (k.peer == peer)
        {
            if (k.stale)
            {
                k.onScreen = askWindowSystem (*peer);
                k.stale = false;
            }
            return k.onScreen;
        }

    const bool onScreen = askWindowSystem (*peer);
    self.known.push_back ({ peer, onScreen, false });
    if (! self.isTimerRunning())
        self.startTimer (pollIntervalMs);
    return onScreen;
}

void WindowMapWatcher::pollNow()
{
    if (auto* self = getInstanceWithoutCreating())
        self->timerCallback();
}

void WindowMapWatcher::askAgain (const juce::ComponentPeer* peer)
{
    auto* self = getInstanceWithoutCreating();
    if (self == nullptr || peer == nullptr)
        return;
    // Asked at the next look-up, not now: juce tells of a window's new visibility before it
    // maps or unmaps the window.
    for (auto& k : self->known)
        if (k.peer == peer)
            k.stale = true;
}

void WindowMapWatcher::addListener (Listener* listener)
{
    auto& self = *getInstance();
    self.listeners.add (listener);
    // The poll asks about every window, so a listener starts it wherever there is one.
    if (! self.isTimerRunning() && juce::ComponentPeer::getNumPeers() > 0)
        self.startTimer (pollIntervalMs);
}

void WindowMapWatcher::removeListener (Listener* listener)
{
    if (auto* self = getInstanceWithoutCreating())
        self->listeners.remove (listener);
}

void WindowMapWatcher::timerCallback()
{
    // A window gone is forgotten, so a new one at its address is asked afresh.
    known.erase (std::remove_if (known.begin(), known.end(),
                                 [] (const Known& k) { return ! juce::ComponentPeer::isValidPeer (k.peer); }),
                 known.end());
    // Every window, asked about or not, so the refresh slows only when none can be seen.
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);
        if (std::none_of (known.begin(), known.end(), [peer] (const Known& k) { return k.peer == peer; }))
            known.push_back ({ peer, false, true });
    }
    // With no window left there is nothing to slow: the rates are those of a window seen.
    bool anySeen = known.empty();
    for (auto& k : known)
    {
        k.onScreen = askWindowSystem (*k.peer);
        k.stale = false;
        anySeen = anySeen || k.onScreen;
    }
    refresh.follow (anySeen);
    if (known.empty())
        stopTimer();
    listeners.call ([] (Listener& l) { l.windowsPolled(); });
    dispatchQueuedEvents();
}

void WindowMapWatcher::dispatchQueuedEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    int connection = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        if (x11->xEventsQueued (system->getDisplay(), QueuedAlready) == 0)
            return;
        connection = x11->xConnectionNumber (system->getDisplay());
    }
    // What juce runs when its connection has data; last, as the events may close any window.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
   #endif
}

bool WindowMapWatcher::askWindowSystem (const juce::ComponentPeer& peer)
{
    if (peer.isMinimised())
        return false;

   #if JUCE_LINUX || JUCE_BSD
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (window == 0 || system == nullptr || system->getDisplay() == nullptr)
        return true;

    XWindowAttributes attributes {};
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (system->getDisplay(), window, &attributes) == 0)
        return true;
    // IsUnviewable: mapped, under a parent that is not, as a host's hidden editor frame.
    return attributes.map_state == IsViewable;
   #else
    return true;
   #endif
}
