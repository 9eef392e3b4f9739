#pragma once

#include "effectshost/PluginRow.h"

/** The tile of one effect slot in a chain's row. This is its least form: it bears the loaded
    plug-in's name ("Effect" while empty), and Delete or Backspace on it unloads the plug-in.
    Message thread only. */
class EffectRowUI : public PluginRow
{
public:
    /** Built by PluginReferencer::getEffectRowItem. */
    explicit EffectRowUI (PluginReferencer* slotToShow);
    ~EffectRowUI() override;

    juce::String getTooltip() override;
    /** Delete or Backspace without a modifier, on the focused row itself, unloads the slot's
        plug-in and is used; the row stays. Any other key is not used. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void refreshUI() override;

    /** Width the row expands to. */
    static constexpr int defaultWidth = 250;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectRowUI)
};
