#pragma once

#include "framework/MySharedData.h"
#include "parameters/ParameterAutomator.h"
#include "ui/modulation/ModSlider.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/SyncRepaintProxy.h"
#include "ui/style/TW_ComboBox.h"
#include "ui/style/TW_Slider.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <tuple>

class InternalPlugin;

/** The modulation panel of one parameter of a plug-in: a tab per modulator of the plug-in, the
    selected modulator's editor, a chooser of the parameter, the parameter's knob and the depth
    of the selected modulator on it.

    It follows the plug-in's modulator array through change messages and one asynchronous call,
    and the parameter last pressed in this plug-in as the display refreshes. The array's lock is
    taken only to read a slot, never across building editors, so the audio thread (which only
    tries it) keeps modulating while the panel rebuilds. Message thread only. */
class AutoModLayout : public ColorShiftingComponent,
                      public juce::ChangeListener,
                      private SyncRepaintProxy
{
public:
    AutoModLayout (InternalPlugin* plugin, int paramIndex);
    ~AutoModLayout() override;

    /** Opens a new panel for a parameter (index) of the plug-in in a floating "Mods" window over
        a click-to-dismiss screen; a modIndex other than -1 selects that modulator. */
    static void show (InternalPlugin* plugin, int paramIndex, int modIndex);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Shows the selected modulator's editor and depth, the parameter and the tabs; the
        selected index is first taken modulo the modulator count. Nothing while the plug-in
        loads or saves. */
    void refreshUI();
    /** Brings tabs and editors in step with the modulator array, first replacing every
        modulator whose kind was chosen (typeChanged) through InternalPlugin::setMod. */
    void rebuildEditors();

    /** The number of tabs the current width shows. */
    int getTabCount() const;

    /** A modulator's tab: power square, kind, and a trace of its recent output. */
    class ModSelector : public juce::TextButton,
                        public SyncRepaintProxy
    {
    public:
        explicit ModSelector (AutoMod::Ptr mod);
        void paint (juce::Graphics&) override;
        /** Whether new outputs arrived for the trace, or the kind, the state or the colour changed. */
        bool frameChanged() override;

        AutoMod::Ptr mod;
        juce::DrawablePath powerIcon;

    private:
        /** The modulator, its kind, whether it is active and its colour as the last frame drew them. */
        std::tuple<const AutoMod*, int, bool, juce::uint32> shown { nullptr, 0, false, 0 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSelector)
    };

    juce::SharedResourcePointer<MySharedData> sharedData;
    InternalPlugin* plugin;
    juce::CriticalSection tabLock;
    juce::OwnedArray<ModSelector> tabs;
    juce::OwnedArray<juce::Component> editors;
    TW_Slider paramSlider;
    TW_ComboBox paramChooser { "parameters" };
    ModSlider depthSlider;
    int selectedIndex = 0;
    int paramIndex = 0;
    juce::TextButton rightButton { ">" }, leftButton { "<" }, addButton { "+" };
    int scrollOffset = 0;

private:
    /** Follows the parameter last pressed in the plug-in, looked at with the display at most 10
        times a second; the panel's own picture does not move by itself, so never a frame. */
    bool frameChanged() override;
    /** The panel's parameter, or null for an index outside the plug-in's parameters. */
    MidiParam* getParam() const;
    /** Stands in for an index that names no parameter; never registered with the plug-in. */
    MidiParam placeholder { "none", juce::NormalisableRange<float> (0.0f, 1.0f) };

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutoModLayout)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoModLayout)
};
