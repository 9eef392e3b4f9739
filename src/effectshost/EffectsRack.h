#pragma once

#include "effectshost/EffectsHost.h"
#include "effectshost/PluginReferencer.h"
#include "ui/style/ColorShiftingComponent.h"

/** Quick control of the first four slots of a chain, one column per slot. Building a rack
    brings its chain to at least four slots. This least form names each column's effect; the
    effect panels come with the chain views' work. Message thread only. */
class EffectsRack : public ColorShiftingComponent,
                    public juce::TooltipClient,
                    public juce::ChangeListener
{
public:
    /** A rack for the chain (not null). */
    explicit EffectsRack (EffectsHost* chain);
    ~EffectsRack() override;

    /** Re-binds the columns to the chain's slots; nothing once the chain has gone. */
    void refreshUI();
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override { return "Effects Rack\nQuick control of an effects chain"; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    static constexpr int numColumns = 4;
    std::array<EffectsHost::SlotPtr, numColumns> slots;

private:
    juce::WeakReference<EffectsHost> chain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsRack)
};
