#pragma once

#include "framework/MySharedData.h"
#include "ui/frame/CollapsingRowUI.h"
#include "ui/frame/DynamicControl.h"
#include "ui/style/DisplayTimer.h"

/** The details strip under the looper's pads: a horizontally scrolling row of the tiles of the
    focused loop player's effects chain. Every 100 ms it switches to the chain focused now,
    unless its lock button is on. Plug-ins dropped on it load into the chain it shows, and it
    can itself be dragged by an empty part of its surface. Every key that reaches it is used,
    so none removes it. Message thread only. */
class PadDetailsRow : public DynamicControl,
                      public juce::ChangeListener,
                      public juce::DragAndDropContainer,
                      public juce::Button::Listener,
                      public juce::DragAndDropTarget,
                      public DisplayTimer
{
public:
    /** A strip on the chain focused now (none allowed). */
    PadDetailsRow();
    ~PadDetailsRow() override;

    /** Brings the strip to the front; it does not focus a chain. */
    void mouseDown (const juce::MouseEvent&) override;
    /** A drag of more than 20 pixels from an empty part of the strip drags the strip. */
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;
    /** The chain the strip shows, or null. */
    EffectsHost* getEffectsHost() override;
    /** Every key is used. */
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return true; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    /** A known plug-in's identifier loads that plug-in into the shown chain. */
    void itemDropped (const SourceDetails& details) override;
    void buttonClicked (juce::Button*) override;
    /** Follows the focused chain. */
    void timerCallback() override;

    /** Shows a chain (null is ignored), unless the strip is locked. */
    void setEffectsHost (EffectsHost* host);
    /** Empties the strip once the chain it shows has gone, locked or not; true when it did. */
    bool clearIfChainGone();

    CollapsingRowUI& getRow() noexcept { return row; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::DrawableButton& getLockButton() noexcept { return lockButton; }

    /** The farthest the mouse may move on the strip before it drags the strip. */
    static constexpr int dragThreshold = 20;

private:
    void finishSetUp();

    juce::SharedResourcePointer<MySharedData> sharedData;
    EffectsReferencer::Ptr lockReferencer;
    juce::WeakReference<EffectsHost> lastFocusedHost;
    juce::Viewport viewport { "prop view viewport" };
    CollapsingRowUI row;
    juce::DrawableButton lockButton { "lock", juce::DrawableButton::ImageOnButtonBackground };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadDetailsRow)
};
