#include "ui/style/SyncRepaintComponent.h"
#include "ui/style/SyncRepaintProxy.h"

SyncRepaintComponent::SyncRepaintComponent()
    // juce 7 hands the callback no time stamp.
    : vblankAttachment (this, [this] { onDisplayRefresh (juce::Time::getMillisecondCounterHiRes() / 1000.0); })
{
}

SyncRepaintComponent::~SyncRepaintComponent() = default;

void SyncRepaintComponent::onDisplayRefresh (double nowSeconds)
{
    if (! SyncRepaintProxy::isRepaintDue (*this, *sharedData, nowSeconds, lastRepaintTime, maxRepaintsPerSecond))
        return;
    lastRepaintTime = nowSeconds;
    frameDue = true;
    repaint();
}
