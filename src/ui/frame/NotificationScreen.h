#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"

class InternalPlugin;

/** A translucent overlay across the whole frame that shows what the plug-in is busy with
    (uploading, saving or a status text, with animated dots and an optional progress bar).
    It never takes mouse clicks and polls its plug-in every 100 ms. Message thread only. */
class NotificationScreen : public ColorShiftingComponent,
                           public DisplayTimer
{
public:
    /** Follows the plug-in through a weak reference (none for null). */
    explicit NotificationScreen (InternalPlugin* processor);
    ~NotificationScreen() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** The text the next paint draws; empty when it draws no box. */
    juce::String getMessageText() const;
    /** The box for a frame of the given size. */
    static juce::Rectangle<int> boxFor (int previousWidth, int previousHeight, int width, int height);

    int dotCount = 0;

private:
    juce::WeakReference<InternalPlugin> processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationScreen)
};
