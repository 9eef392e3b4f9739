#include "ui/style/SyncRepaintProxy.h"

namespace
{
// Display ticks jitter; a tick that arrives a hair before the interval is over still counts, so
// a limit of 30 a second really gives 30 at a 60 Hz display and not 20.
constexpr double tickTolerance = 0.001;
}   // namespace

SyncRepaintProxy::SyncRepaintProxy (juce::Component* targetToRepaint)
    : target (targetToRepaint),
      showingWatcher (*targetToRepaint),
      // juce 7 hands the callback no time stamp.
      vblankAttachment (targetToRepaint, [this] {
          if (showingWatcher.isShowing())
              onDisplayRefresh (juce::Time::getMillisecondCounterHiRes() / 1000.0);
      })
{
}

bool SyncRepaintProxy::isRepaintDue (const juce::Component& component, const MySharedData& shared, double nowSeconds,
                                     double lastRepaintSeconds, float maxRepaintsPerSecond)
{
    if (shared.noGraphPainting || ! component.isEnabled() || maxRepaintsPerSecond <= 0.0f)
        return false;
    return nowSeconds - lastRepaintSeconds >= 1.0 / (double) maxRepaintsPerSecond - tickTolerance;
}

void SyncRepaintProxy::onDisplayRefresh (double nowSeconds)
{
    if (! isRepaintDue (*target, *sharedData, nowSeconds, lastRepaintTime, maxRepaintsPerSecond))
        return;
    lastRepaintTime = nowSeconds;
    if (frameChanged())
        repaintFrame();
}
