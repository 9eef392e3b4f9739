#pragma once

#include "effectshost/EffectSelector.h"
#include "effectshost/XY_EffectPad.h"
#include "ui/style/TW_Button.h"
#include "ui/style/TW_Slider.h"

/** The compact view of one effect slot: the plug-in chooser, the enable switch, buttons for the
    plug-in's window and its presets, and either up to four knobs on the slot's first parameters
    (a tall or wide panel) or an X-Y pad on its first two (a squarish one). A known plug-in can
    be dropped on it. Message thread only. */
class EffectPanel : public ColorShiftingComponent,
                    public juce::ChangeListener,
                    public juce::DragAndDropTarget
{
public:
    /** A panel for a slot, 50 x 200, with its first three knobs made. */
    explicit EffectPanel (PluginReferencer::Ptr slot);
    ~EffectPanel() override;

    /** Follows the slot: knob links and names, buttons enabled only while something is loaded. */
    void refreshUI();
    /** Points the panel (not its chooser or pad) at another slot. */
    void setSlot (PluginReferencer::Ptr newSlot);
    PluginReferencer* getSlot() const noexcept { return slot.get(); }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** A change of its slot refreshes the panel. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Interested in a drag whose text names a known plug-in. */
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    /** Loads the named plug-in into the slot. */
    void itemDropped (const SourceDetails&) override;

    /** The layout a size takes. */
    enum class Layout
    {
        compact,
        strip,
        pad
    };
    static Layout layoutFor (int w, int h) noexcept;

    EffectSelector selector;
    juce::OwnedArray<TW_Slider> knobs;
    std::unique_ptr<TW_Button> enableButton;
    juce::DrawableButton viewButton { "viewPlugin", juce::DrawableButton::ImageFitted };
    juce::DrawableButton browseButton { "browse presets", juce::DrawableButton::ImageFitted };
    XY_EffectPad pad;

    static constexpr int maxKnobs = 4;

private:
    void layOutStrip (int w, int h);
    void layOutPad (int w, int h);
    /** The knob for slot parameter i, made when missing. */
    TW_Slider& knob (int i);
    std::unique_ptr<juce::PluginDescription> describedBy (const SourceDetails&);
    void setDragActive (bool active);

    PluginReferencer::Ptr slot;
    juce::SharedResourcePointer<MySharedData> sharedData;
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectPanel)
};
