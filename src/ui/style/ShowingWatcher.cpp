#include "ui/style/ShowingWatcher.h"

ShowingWatcher::ShowingWatcher (juce::Component& componentToWatch)
    : juce::ComponentMovementWatcher (&componentToWatch), watched (componentToWatch), showing (componentToWatch.isShowing())
{
}

ShowingWatcher::~ShowingWatcher() = default;

void ShowingWatcher::refresh() { showing = watched.isShowing(); }
