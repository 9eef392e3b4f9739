#include "ui/style/ShowingWatcher.h"

ShowingWatcher::ShowingWatcher (juce::Component& componentToWatch)
    : juce::ComponentMovementWatcher (&componentToWatch), watched (componentToWatch)
{
    refresh();
}

ShowingWatcher::~ShowingWatcher()
{
    listen (false);
}

void ShowingWatcher::listen (bool on)
{
    if (on == listening)
        return;
    listening = on;
    if (on)
        WindowMapWatcher::addListener (this);
    else
        WindowMapWatcher::removeListener (this);
}

void ShowingWatcher::resumeOnceShown (std::function<void()> restart)
{
    onShown = std::move (restart);
    listen (true);
}

void ShowingWatcher::resumeIfShowing()
{
    if (onShown == nullptr || ! isShowing())
        return;
    const auto resume = std::move (onShown);
    onShown = nullptr;
    listen (idleRefresh != nullptr);
    resume();
}

void ShowingWatcher::detachWhileHidden (juce::VBlankAttachment& refresh, std::function<juce::VBlankAttachment()> attach)
{
    if (idleRefresh != nullptr || isShowing())
        return;
    idleRefresh = &refresh;
    remakeRefresh = std::move (attach);
    listen (true);
}

void ShowingWatcher::reattachIfShowing()
{
    if (idleRefresh == nullptr || ! isShowing())
        return;
    if (idleRefresh->isEmpty())
        *idleRefresh = remakeRefresh();
    idleRefresh = nullptr;
    remakeRefresh = nullptr;
    listen (onShown != nullptr);
}

void ShowingWatcher::windowsPolled()
{
    if (idleRefresh != nullptr && ! isShowing() && ! idleRefresh->isEmpty())
        *idleRefresh = {};
    reattachIfShowing();
    resumeIfShowing();
}

void ShowingWatcher::componentVisibilityChanged (juce::Component& changed)
{
    juce::ComponentMovementWatcher::componentVisibilityChanged (changed);
    refresh();
    // A window juce itself shows or hides is mapped or unmapped at once.
    if (changed.isOnDesktop())
        WindowMapWatcher::askAgain (changed.getPeer());
    resumeIfShowing();
    // Looked up now only for a view inside its window: a window is mapped after juce tells of
    // its visibility, and asking the window system before would keep the wrong answer until
    // the next poll, which takes the refresh back anyway.
    if (! changed.isOnDesktop())
        reattachIfShowing();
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
