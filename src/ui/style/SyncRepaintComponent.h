#pragma once

#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/KeyChanged.h"
#include "ui/style/ShowingWatcher.h"

/** The base of meters, scopes, graphs and pads: repaints itself in step with the display, at
    most maxRepaintsPerSecond times a second (a subclass may set another limit in its
    constructor), and only when what it draws has changed (see frameChanged). Message thread
    only; what a subclass paints reaches it through its own thread-safe channels.

    Nothing is repainted, and frameChanged is not asked, while the component is not showing
    (its window hidden, unmapped or minimised included);
    nothing is repainted while it or an ancestor is disabled or while the shared
    noGraphPainting switch is on. Repaints for other reasons (mouse, resize) still happen.
*/
class SyncRepaintComponent : public ColorShiftingComponent
{
public:
    SyncRepaintComponent();
    ~SyncRepaintComponent() override;

    /** One display refresh at the given time in seconds; repaints when one is due and the
        drawing changed, or the component moved on the screen (its palette follows its place). */
    void onDisplayRefresh (double nowSeconds);

    /** Asked at each due display refresh: whether a paint now would draw something else than
        the last one. A subclass may fold in what arrived since (levels, positions) here, since
        it is asked only while the component shows, as paint is. By default always: a view that
        cannot tell repaints at the rate limit. */
    virtual bool frameChanged() { return true; }

    /** Asks for the paint of a changed frame. By default the whole component; a subclass may
        repaint less, or more where one larger area paints faster than many small ones. */
    virtual void repaintFrame() { repaint(); }

    /** Whether the component is showing, without a round trip to the window system; an
        unmapped or minimised window does not show (see ShowingWatcher). */
    bool isShownOnScreen() const { return showingWatcher.isShowing(); }

    /** The time of the last repaint the display refresh issued, in seconds. */
    double lastRepaintTime = 0.0;
    float maxRepaintsPerSecond = 40.0f;
    /** Set with every display-driven repaint. Subclasses with costly paints test and clear it,
        so they recompute only for the paints the display asked for. */
    bool frameDue = true;

    /** Repaints once: the frames skipped while it or an ancestor was disabled may have
        changed, and a view may draw itself differently when disabled. */
    void enablementChanged() override;

private:
    juce::VBlankAttachment makeRefresh();

    juce::SharedResourcePointer<MySharedData> sharedData;
    ShowingWatcher showingWatcher { *this };
    /** The last refresh that asked frameChanged, for the rate limit. */
    double lastFrameTime = 0.0;
    juce::Point<int> paintedAt;
    // Last, so it goes first: no refresh arrives once the rest is being torn down.
    juce::VBlankAttachment vblankAttachment;
};
