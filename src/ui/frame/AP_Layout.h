#pragma once

#include "framework/MySharedData.h"
#include "ui/frame/MetronomeWidget.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/HoverTooltip.h"
#include "ui/style/ShowingWatcher.h"
#include <juce_audio_processors/juce_audio_processors.h>

class InternalPlugin;
class MidiParam;
class TW_Button;
class ModToolbar;
class PresetQuickLaunch;
class CPU_Monitor;
class NotificationScreen;
class PresetsComboBox;

/** The frame header around every internal plug-in's own editor: the Enabled and Live
    switches, the automation tools with the modulation toolbar row, the preset controls with
    the quick-launch row, the metronome (looper only), the CPU meter, the frame menu and the
    notification overlay. It owns the native editor, places it below its rows and sizes
    itself to wrap it. Everything here runs on the message thread. */
class AP_Layout : public ColorShiftingComponent,
                  public juce::Button::Listener,
                  public juce::ComboBox::Listener,
                  public juce::AudioProcessorListener,
                  public DisplayTimer
{
public:
    /** Takes ownership of the native editor; the processor is an InternalPlugin. */
    AP_Layout (juce::Component* nativeEditor, juce::AudioPluginInstance* processor);
    ~AP_Layout() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    /** Takes the frame menu's picture again, redrawn in the new palette. */
    void lookAndFeelChanged() override;
    void buttonClicked (juce::Button*) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void comboBoxChanged (juce::ComboBox*) override {}
    void timerCallback() override;

    /** Shows or hides the preset controls of the header row. */
    void setPresetControlsVisible (bool show);
    /** Appends a header-row control that the caller keeps owning; it becomes a child without
        a change of visibility, and the header is laid out again. */
    void addHeaderItem (juce::Component* item);
    /** Opens the modulation panel of a control parameter (index 0 when param is null or not
        the plug-in's); a modIndex other than -1 selects that modulator. */
    void showAutomation (MidiParam* param, int modIndex);
    /** Builds the frame menu (ids as myMenuCallback expects them). */
    juce::PopupMenu buildMenu();
    /** Carries out a frame-menu result for a header; 0, unknown ids or a null header do
        nothing, and the administrators' ids re-check the administrator test. */
    static void menuCommand (int result, AP_Layout* header);

    /** The state the timer last saw: 0 normal, 1 disabled, 2 Live on, 3 recording automation. */
    int getIndicatorState() const noexcept { return indicatorState; }
    InternalPlugin* getPlugin() const noexcept { return plugin; }
    juce::Component* getContent() const noexcept { return content.get(); }

    //==============================================================================
    juce::SharedResourcePointer<MySharedData> sharedData;
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<NotificationScreen> notificationScreen;
    MetronomeWidget metronome;
    std::unique_ptr<CPU_Monitor> cpuMonitor;
    std::unique_ptr<TW_Button> enableButton;
    std::unique_ptr<TW_Button> liveButton;
    std::unique_ptr<ModToolbar> modToolbar;
    juce::DrawableButton automationButton { "Automation Tools", juce::DrawableButton::ImageOnButtonBackground };
    std::unique_ptr<PresetQuickLaunch> quickLaunch;
    juce::DrawableButton favoritesButton { "favorites", juce::DrawableButton::ImageOnButtonBackground };
    juce::Array<juce::Component*> headerItems;
    juce::AudioPluginInstance* processor;
    bool presetControlsVisible = true;
    std::unique_ptr<PresetsComboBox> presetsCombo;
    juce::TextButton nextPresetButton, prevPresetButton;
    juce::DrawableButton menuButton { "menu", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton savePresetButton { "save program", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton browsePresetsButton { "browse presets", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton refreshButton { "Refresh", juce::DrawableButton::ImageOnButtonBackground };
    juce::TextButton debugButton { "DEBUG" };
    juce::Point<float> contentSize;
    HoverTooltip tooltipWindow { *this };
    bool miniView = false;

private:
    void showMenu();
    /** The Enabled and Live switches rest on the header itself: no body colour when off. */
    void clearSwitchBodies();
    /** The colour of a parameter's value object, opaque. */
    static juce::Colour paramColour (MidiParam& param);

    InternalPlugin* plugin;
    int indicatorState = 0;
    juce::DrawablePath star;

    /** Timer repaints are skipped while nobody can see them; the paint that shows the view again draws its state. */
    ShowingWatcher showing { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Layout)
};
