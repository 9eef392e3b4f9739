#pragma once

#include <juce_core/juce_core.h>

/** A processor's way to its host's controller, for what the processor tells the host on its
    own: value changes the shared timer sends, gestures, display changes.

    A host tears an instance down from a thread of its own, while the plug-in's message thread
    may be in the middle of a send (on Linux that thread is the plug-in's own until an editor
    opens). The host first takes the processor out of play (releaseResources), then terminates
    its controller, which may no longer be called. close() waits for a send in flight and lets
    none through afterwards, so nothing reaches a controller being terminated. prepareToPlay
    opens the link again. A plug-in host's instance starts with it closed: a host may build an
    instance and remove it without ever putting it in play.

    Shared by the processor and its registered parameters, whose work for the host may still
    be waiting in the shared timer while the processor goes. */
class HostLink
{
public:
    /** Runs `send` now if the link is open, under the link's lock; true when it ran. Any thread
        but the audio thread. */
    template <typename Send>
    bool pass (Send&& send)
    {
        const juce::ScopedLock sl (lock);
        if (! open)
            return false;
        send();
        return true;
    }

    /** Waits for a send in flight, then lets none through. */
    void close()
    {
        const juce::ScopedLock sl (lock);
        open = false;
    }

    /** Lets sends through again. */
    void reopen()
    {
        const juce::ScopedLock sl (lock);
        open = true;
    }

private:
    juce::CriticalSection lock;
    bool open = true;
};
