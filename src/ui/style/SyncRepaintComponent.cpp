#include "ui/style/SyncRepaintComponent.h"
#include "ui/style/SyncRepaintProxy.h"

SyncRepaintComponent::SyncRepaintComponent() : vblankAttachment (makeRefresh()) {}

juce::VBlankAttachment SyncRepaintComponent::makeRefresh()
{
    // juce 7 hands the callback no time stamp.
    return { this, [this] {
                if (isShownOnScreen())
                    onDisplayRefresh (juce::Time::getMillisecondCounterHiRes() / 1000.0);
                else
                    // Every view of a window takes the display's every refresh, seen or not:
                    // a hidden one lets its own go until it may show again.
                    showingWatcher.detachWhileHidden (vblankAttachment, [this] { return makeRefresh(); });
            } };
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
