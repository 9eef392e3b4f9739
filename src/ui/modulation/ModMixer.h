#pragma once

#include "ui/modulation/ModSlider.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/HoverTooltip.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** A pop-up of one parameter's modulation depths: a depth slider per modulator of the plug-in
    with the modulator's live output, and under each a button that opens the modulation panel on
    that modulator and closes the mixer.

    Shown on the desktop, it takes the keyboard focus, so a click elsewhere (the focus going to a
    component outside it) closes it; it is also deleted at shut-down. Message thread only. */
class ModMixer : public ColorShiftingComponent,
                 public juce::ChangeListener,
                 public juce::ChangeBroadcaster,
                 public juce::DeletedAtShutdown
{
public:
    /** paramIndex must name one of the plug-in's parameters (the openers look it up). */
    ModMixer (InternalPlugin* plugin, int paramIndex);
    ~ModMixer() override;

    /** Puts a new mixer on the desktop as a temporary window with its top-left corner at a
        screen position, or centred under a component (2 px below it) when one is given. */
    static ModMixer* open (InternalPlugin* plugin, int paramIndex, juce::Point<int> topLeft, juce::Component* under = nullptr);

    /** Rebuilds every slider and button from the modulator array; left empty while the plug-in
        loads or saves. */
    void refreshUI();
    /** Takes the mixer off the desktop and deletes it once the current callback has returned. */
    void close();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void focusGained (FocusChangeType) override { hadFocus = true; }
    void focusLost (FocusChangeType) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    InternalPlugin* plugin;
    int paramIndex;
    juce::OwnedArray<ModSlider> sliders;
    juce::OwnedArray<juce::DrawableButton> buttons;
    juce::ComponentDragger dragger;

private:
    bool hadFocus = false;
    bool closing = false;

    /** A window of its own on the desktop: tips over it need the pointer followed here. */
    HoverTooltip tooltips { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModMixer)
};
