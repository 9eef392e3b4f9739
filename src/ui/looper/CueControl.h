#pragma once

#include "ui/looper/CueWaveform.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/TW_Button.h"

/** The "Cues" panel of a player: the cue strip above eight pairs of buttons, each a cue and its
    clear button, for beat juggling. It follows the focus: once its player is no longer the
    focused one, it shows the sampler the engine marks as focused. Message thread only. */
class CueControl : public ColorShiftingComponent,
                   public juce::TooltipClient,
                   public juce::ChangeListener,
                   public DisplayTimer
{
public:
    explicit CueControl (SamplePlayer* player);
    ~CueControl() override;

    /** Points the strip and new button pairs at another player; null or the same one changes nothing. */
    void setSamplePlayer (SamplePlayer* player);

    juce::String getTooltip() override;
    /** Every 100 ms: follows the engine's focused sampler when the player lost the focus. */
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::WeakReference<SamplePlayer> player;
    juce::OwnedArray<TW_Button> cueButtons;
    juce::OwnedArray<TW_Button> clearButtons;
    std::unique_ptr<CueWaveform> cueStrip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueControl)
};
