#pragma once

#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"

/** The base of meters, scopes, graphs and pads: repaints itself in step with the display, at
    most maxRepaintsPerSecond times a second (a subclass may set another limit in its
    constructor). Message thread only; what a subclass paints reaches it through its own
    thread-safe channels.

    Nothing is repainted while this component or an ancestor is disabled or while the shared
    noGraphPainting switch is on. Repaints for other reasons (mouse, resize) still happen.
*/
class SyncRepaintComponent : public ColorShiftingComponent
{
public:
    SyncRepaintComponent();
    ~SyncRepaintComponent() override;

    /** One display refresh at the given time in seconds; repaints when one is due. */
    void onDisplayRefresh (double nowSeconds);

    /** The time of the last repaint the display refresh issued, in seconds. */
    double lastRepaintTime = 0.0;
    float maxRepaintsPerSecond = 40.0f;
    /** Set with every display-driven repaint. Subclasses with costly paints test and clear it,
        so they recompute only for the paints the display asked for. */
    bool frameDue = true;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    // Last, so it goes first: no refresh arrives once the rest is being torn down.
    juce::VBlankAttachment vblankAttachment;
};
