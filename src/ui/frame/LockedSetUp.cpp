/*
 * Tries the set-up under a lock scoped to the inner block, so a failed attempt has let go of it
 * before the work is posted.
 */
#include "ui/frame/LockedSetUp.h"

void runLockedOrPosted (juce::Component& owner, std::function<void()> setUp)
{
    {
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
        if (mml.lockWasGained())
        {
            setUp();
            return;
        }
    }

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (&owner), setUp = std::move (setUp)] {
        if (safe != nullptr)
            setUp();
    });
}
