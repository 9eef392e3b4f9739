#pragma once

#include "effectshost/EffectPanel.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/EffectsReferencer.h"
#include "ui/style/ColorShiftingComponent.h"

/** Quick control of the first four slots of a chain: four effect panels side by side, which
    follow the chain through a shared handle and are re-bound whenever it changes. Building a
    rack brings its chain to at least four slots. Message thread only. */
class EffectsRack : public ColorShiftingComponent,
                    public juce::TooltipClient,
                    public juce::ChangeListener
{
public:
    /** A rack for the chain (not null), 400 x 200. */
    explicit EffectsRack (EffectsHost* chain);
    ~EffectsRack() override;

    /** Re-binds the panels to the chain's slots; nothing once the chain has gone. */
    void refreshUI();
    void resized() override;
    juce::String getTooltip() override { return "Effects Rack\nQuick control of an effects chain"; }
    /** A change of the chain re-binds the panels. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    static constexpr int numColumns = 4;
    EffectsReferencer::Ptr handle;
    juce::OwnedArray<EffectPanel> panels;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsRack)
};
