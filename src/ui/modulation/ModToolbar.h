#pragma once

#include "framework/MySharedData.h"
#include "parameters/ParameterAutomator.h"
#include "ui/modulation/AutomationRecorder.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/SyncRepaintProxy.h"
#include "ui/style/TW_Slider.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** The modulation strip of the editor frame: one live button per modulator of the plug-in, the
    automation recorder, and a "Focused" knob that follows the parameter last pressed in this
    plug-in, for which each active modulator's button carries a depth slider.

    Modulators are made, replaced and removed only through the plug-in; the strip follows its
    modulator array through change messages, a 100 ms timer and one asynchronous call. The
    array's lock is taken only to read a slot, never across building components, so the audio
    thread (which only tries it) does not skip modulation while the strip rebuilds.
    Message thread only. */
class ModToolbar : public ColorShiftingComponent,
                   public juce::ChangeListener,
                   public DisplayTimer
{
public:
    explicit ModToolbar (InternalPlugin* plugin);
    ~ModToolbar() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    /** Shows the selection, the depth sliders of the focused parameter and the layout. */
    void refreshUI();
    /** Brings the selectors in step with the modulator array, first replacing every modulator
        whose kind was chosen (typeChanged) through InternalPlugin::setMod. */
    void rebuildEditors();

    /** The kind menu's answer for a modulator: any choice but -1 that differs from its kind
        marks it for replacement by that kind. */
    static void applyKindChoice (AutoMod::Ptr mod, int result);

    /** Number of selector slots the current width shows. */
    int getSlotCount() const;

    /** A modulator's button: its kind, a live plot of its output and, on hover, the power, gear
        and "X" corners. */
    class ModSelector : public juce::TextButton,
                        public SyncRepaintProxy
    {
    public:
        explicit ModSelector (AutoMod::Ptr mod);
        void paint (juce::Graphics&) override;

        AutoMod::Ptr mod;
        juce::DrawablePath powerIcon, plusIcon, gearIcon;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSelector)
    };

    juce::SharedResourcePointer<MySharedData> sharedData;
    AutomationRecorder recorder;
    TW_Slider focusedSlider { nullptr };
    juce::TextButton rightButton { ">" }, leftButton { "<" }, addButton { "+" };
    int scrollOffset = 0;
    int selectedIndex = 0;
    juce::CriticalSection selectorLock;
    juce::OwnedArray<ModSelector> selectors;
    juce::OwnedArray<juce::Slider> depthSliders;
    InternalPlugin* plugin;

private:
    /** The focused parameter when it is this plug-in's, else null. */
    MidiParam* getFocusedParam() const;
    void showKindMenu (ModSelector& selector);

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModToolbar)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModToolbar)
};
