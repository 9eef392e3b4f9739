#pragma once

#include "effectshost/PluginRow.h"
#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/PresetsComboBox.h"
#include "ui/style/TW_Slider.h"

class EffectRowUI;

/** Rows that embed an internal effect's own editor. A slot walks it before it deletes an
    instance, so no row keeps an editor of a deleted effect. Message thread only. */
extern juce::Array<EffectRowUI*> activeEffectRows;

/** The tile of one effect slot in a chain's row. An empty slot shows a big load button that
    opens the plug-in menu; an external plug-in shows knobs for its first parameters; an
    internal effect shows its own editor, and the tile takes its size from it. Every state has
    the enable switch in the corner and an output meter with its volume slider; a loaded slot
    also has view, preset chooser, save and browse buttons. Message thread only. */
class EffectRowUI : public PluginRow,
                    public juce::Button::Listener
{
public:
    /** Built by PluginReferencer::getEffectRowItem. */
    explicit EffectRowUI (PluginReferencer* slotToShow);
    ~EffectRowUI() override;

    juce::String getTooltip() override;
    /** Delete or Backspace without a modifier, on the focused row itself, unloads the slot's
        plug-in and is used; the row stays. Any other key is not used. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    /** Re-reads the slot: meter, buttons, the editor dropped once the slot is empty. */
    void refreshUI() override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;

    /** Deletes the embedded editor (its effect is going) and leaves activeEffectRows. */
    void dropEmbeddedEditor();

    /** Width the row expands to. */
    static constexpr int defaultWidth = 250;
    /** Widest a row grows for an internal effect's editor. */
    static constexpr int maxEditorRowWidth = 450;

    std::unique_ptr<juce::Component> embeddedEditor;
    AudioLevelIndicator meter;
    PresetsComboBox presets;
    juce::DrawableButton loadButton { "load", juce::DrawableButton::ImageFitted };
    juce::DrawableButton viewButton { "view", juce::DrawableButton::ImageFitted };
    juce::DrawableButton saveButton { "save", juce::DrawableButton::ImageFitted };
    juce::DrawableButton browseButton { "browse presets", juce::DrawableButton::ImageFitted };
    juce::OwnedArray<TW_Slider> knobs;

private:
    /** Knobs for an external plug-in's first parameters, in at most two rows. */
    void layOutKnobs (int w, int h);
    /** The internal effect's editor, made on first need, inside the row. */
    void layOutEditor (int w, int h);
    void hideKnobs();

    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectRowUI)
};
