#include "ui/style/ShowingWatcher.h"

ShowingWatcher::ShowingWatcher (juce::Component& componentToWatch)
    : juce::ComponentMovementWatcher (&componentToWatch), watched (componentToWatch)
{
    refresh();
}

ShowingWatcher::~ShowingWatcher() = default;

void ShowingWatcher::componentVisibilityChanged (juce::Component& changed)
{
    juce::ComponentMovementWatcher::componentVisibilityChanged (changed);
    refresh();
    // A window juce itself shows or hides is mapped or unmapped at once.
    if (changed.isOnDesktop())
        WindowMapWatcher::askAgain (changed.getPeer());
}

void ShowingWatcher::componentBroughtToFront (juce::Component& front)
{
    juce::ComponentMovementWatcher::componentBroughtToFront (front);
    refresh();
}

void ShowingWatcher::refresh()
{
    for (const auto* c = &watched; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
        {
            visibleToTheTop = false;
            return;
        }
    visibleToTheTop = true;
}
