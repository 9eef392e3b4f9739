#include "ui/style/ShowingWatcher.h"

ShowingWatcher::ShowingWatcher (juce::Component& componentToWatch)
    : juce::ComponentMovementWatcher (&componentToWatch), watched (componentToWatch)
{
    refresh();
}

ShowingWatcher::~ShowingWatcher()
{
    if (onShown != nullptr)
        WindowMapWatcher::removeListener (this);
}

void ShowingWatcher::resumeOnceShown (std::function<void()> restart)
{
    if (onShown == nullptr)
        WindowMapWatcher::addListener (this);
    onShown = std::move (restart);
}

void ShowingWatcher::resumeIfShowing()
{
    if (onShown == nullptr || ! isShowing())
        return;
    WindowMapWatcher::removeListener (this);
    const auto resume = std::move (onShown);
    onShown = nullptr;
    resume();
}

void ShowingWatcher::componentVisibilityChanged (juce::Component& changed)
{
    juce::ComponentMovementWatcher::componentVisibilityChanged (changed);
    refresh();
    // A window juce itself shows or hides is mapped or unmapped at once.
    if (changed.isOnDesktop())
        WindowMapWatcher::askAgain (changed.getPeer());
    resumeIfShowing();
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
