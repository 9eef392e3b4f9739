#pragma once

#include "ui/style/SyncRepaintComponent.h"

/** The paint-side gate of a display-driven view: true when a new frame is due, because at
    least 1 / maxRepaintsPerSecond seconds have passed since the last one (which is then
    stamped) or because the display asked for one. Clears the display's request. Message thread. */
inline bool takeFrame (SyncRepaintComponent& view)
{
    const double now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    const bool due = view.frameDue;
    view.frameDue = false;
    if (now - view.lastRepaintTime >= 1.0 / view.maxRepaintsPerSecond)
    {
        view.lastRepaintTime = now;
        return true;
    }
    return due;
}
