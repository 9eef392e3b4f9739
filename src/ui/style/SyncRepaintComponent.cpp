#include "ui/style/SyncRepaintComponent.h"
#include "ui/style/SyncRepaintProxy.h"

SyncRepaintComponent::SyncRepaintComponent()
    // juce 7 hands the callback no time stamp.
    : vblankAttachment (this, [this] {
          if (isShownOnScreen())
              onDisplayRefresh (juce::Time::getMillisecondCounterHiRes() / 1000.0);
      })
{
}

SyncRepaintComponent::~SyncRepaintComponent() = default;

void SyncRepaintComponent::enablementChanged() { repaint(); }

void SyncRepaintComponent::onDisplayRefresh (double nowSeconds)
{
    if (! SyncRepaintProxy::isRepaintDue (*this, *sharedData, nowSeconds, lastFrameTime, maxRepaintsPerSecond))
        return;
    lastFrameTime = nowSeconds;

    // Asked first and always: a subclass may fold its pending input in here.
    const bool changed = frameChanged();
    const auto at = getScreenPosition();
    if (! changed && at == paintedAt)
        return;
    paintedAt = at;
    lastRepaintTime = nowSeconds;
    frameDue = true;
    repaintFrame();
}
