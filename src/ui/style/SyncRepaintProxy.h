#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "framework/MySharedData.h"
#include "ui/style/ShowingWatcher.h"

/** Repaints a component in step with the display, at most maxRepaintsPerSecond times a second
    and only when what it draws has changed (see frameChanged), for a component that cannot derive from SyncRepaintComponent (one that is a juce::Slider,
    say): the component owns the proxy as a member. Message thread only.

    Nothing is repainted while the target is not showing, while it or an ancestor is disabled or
    while the shared noGraphPainting switch is on, so hidden editors and switched-off displays
    cost nothing.
*/
class SyncRepaintProxy
{
public:
    /** Attaches to the target's display; the target must outlive the proxy. */
    explicit SyncRepaintProxy (juce::Component* target);
    virtual ~SyncRepaintProxy() = default;

    /** One display refresh at the given time in seconds; repaints the target when one is due
        and its drawing changed. */
    void onDisplayRefresh (double nowSeconds);

    /** Asked at each due display refresh: whether a paint now would draw something else than
        the last one (see SyncRepaintComponent::frameChanged). By default always. */
    virtual bool frameChanged() { return true; }
    /** Asks for the paint of a changed frame: by default the whole target. */
    virtual void repaintFrame() { target->repaint(); }

    /** Whether a display refresh at now should repaint the component, given the last repaint's
        time; shared by every display-synchronised repaint. */
    static bool isRepaintDue (const juce::Component& component, const MySharedData& shared, double nowSeconds,
                              double lastRepaintSeconds, float maxRepaintsPerSecond);

    /** The time of the last refresh that asked frameChanged, in seconds. */
    double lastRepaintTime = 0.0;
    float maxRepaintsPerSecond = 40.0f;

private:
    juce::Component* target;
    juce::SharedResourcePointer<MySharedData> sharedData;
    ShowingWatcher showingWatcher;
    // Last, so it goes first: no refresh arrives once the rest is being torn down.
    juce::VBlankAttachment vblankAttachment;

    JUCE_DECLARE_NON_COPYABLE (SyncRepaintProxy)
};
