#pragma once

#include "ui/looper/TrackLoopControl.h"
#include "ui/style/TW_Button.h"
#include "ui/style/TW_Slider.h"

class SamplePlayer;

/** The "Loop Roll" panel of a player: the roll strip, a slider for the roll length, the roll
    button and two controls for the play speed. It acts only through the player's parameters.
    Holds its player weakly: a roller outliving its player goes inert. Message thread only. */
class LoopRoller : public ColorShiftingComponent,
                   public juce::TooltipClient
{
public:
    explicit LoopRoller (SamplePlayer* player);
    ~LoopRoller() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    juce::String getTooltip() override;

    juce::WeakReference<SamplePlayer> player;
    TW_Slider smallSpeedSlider;
    TW_Slider lengthSlider;
    TW_Button rollButton;
    std::unique_ptr<TW_Slider> speedBar;
    std::unique_ptr<TrackLoopControl> rollStrip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopRoller)
};
