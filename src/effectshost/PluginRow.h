#pragma once

#include "effectshost/PluginReferencer.h"
#include "ui/frame/DynamicControl.h"

/** The slot-bound part of a slot's tile: it keeps its slot, follows the slot's changes, answers
    the slot's chain and paints an instrument's face. Message thread only. */
class PluginRow : public DynamicControl,
                  public juce::ChangeListener
{
public:
    /** A tile named "Effect" on a slot (not null), listening to it. */
    explicit PluginRow (PluginReferencer* slotToShow);
    ~PluginRow() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;
    /** The chain of the slot's effect, or null when the slot has none. */
    EffectsHost* getEffectsHost() override;
    /** A change of the slot refreshes the tile. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    virtual void setEffectsHost (EffectsHost*) {}
    virtual void refreshUI() {}

    PluginReferencer* getSlot() const noexcept { return slot.get(); }
    /** The instance the slot hosts, or null. */
    juce::AudioPluginInstance* getPlugin() const;

protected:
    PluginReferencer::Ptr slot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginRow)
};
