/*
 * Drives timerCallback from one of two sources, the window's refresh or a juce::Timer; follow
 * picks the source again whenever the interval or the window may have changed. An interval of 0
 * means stopped and detaches from both.
 */
#include "ui/style/DisplayTimer.h"

DisplayTimer::DisplayTimer (juce::Component& ownerToTick) : owner (ownerToTick)
{
    owner.addComponentListener (this);
}

DisplayTimer::~DisplayTimer()
{
    juce::Timer::stopTimer();
    owner.removeComponentListener (this);
    WindowMapWatcher::removeListener (this);
    if (juce::ComponentPeer::isValidPeer (display))
        display->removeVBlankListener (this);
}

void DisplayTimer::startTimer (int intervalMs)
{
    if (intervalMs <= 0)
    {
        stopTimer();
        return;
    }
    interval = intervalMs;
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    juce::Timer::stopTimer();
    follow();
}

void DisplayTimer::stopTimer()
{
    interval = 0;
    follow();
}

void DisplayTimer::follow()
{
    auto* peer = interval > 0 ? owner.getPeer() : nullptr;
    // A window that closed took its listeners with it.
    if (display != peer && juce::ComponentPeer::isValidPeer (display))
        display->removeVBlankListener (this);
    display = peer;

    if (display != nullptr)
    {
        // Again each time: a window put back on the desktop may be a new one at the old address.
        display->addVBlankListener (this);
        WindowMapWatcher::addListener (this);
        juce::Timer::stopTimer();
        return;
    }
    WindowMapWatcher::removeListener (this);
    // A timer already running at this interval is left alone, as restarting it would put off its
    // tick; startTimer stops it beforehand to get a fresh countdown.
    if (interval <= 0)
        juce::Timer::stopTimer();
    else if (juce::Timer::getTimerInterval() != interval)
        juce::Timer::startTimer (interval);
}

void DisplayTimer::onVBlank()
{
    if (interval <= 0)
        return;
    const double now = juce::Time::getMillisecondCounterHiRes();
    // With 20 ms at 60 Hz, the first refresh comes after 16.7 ms, short of 19, so the tick waits
    // for the second at 33.3 ms.
    if (now - lastTickMs < (double) interval - toleranceMs)
        return;
    lastTickMs = now;
    timerCallback();
}
