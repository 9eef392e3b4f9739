#pragma once

#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/ShowingWatcher.h"
#include "ui/style/TW_Button.h"
#include "ui/style/TW_Slider.h"

class AudioNode;

/** The mixing tile of one channel strip: a level meter carrying the strip's volume fader, a
    pan knob and a mute button under a header with the strip's name. It holds the strip weakly:
    once the strip has gone it draws nothing, and its controls are let go. Message thread only. */
class AudioNodeUI : public juce::Component,
                    public DisplayTimer,
                    public juce::TooltipClient
{
public:
    /** A tile for the strip (not owned), named `name`, 100 x 100. */
    AudioNodeUI (AudioNode* node, const juce::String& name);
    ~AudioNodeUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Eases colour 10006 towards the look and feel's, darkened; stops once the hue is close. */
    void timerCallback() override;
    /** A new palette: colour 10006 starts again from the palette's, as after construction. */
    void lookAndFeelChanged() override;
    juce::String getTooltip() override;

    /** A colour with red, green and blue taken to 5/7, alpha kept. */
    static juce::Colour darkened (juce::Colour c) noexcept;

    std::unique_ptr<AudioLevelIndicator> meter;
    std::unique_ptr<TW_Slider> pan;
    std::unique_ptr<TW_Button> mute;
    std::unique_ptr<TW_Button> solo;

private:
    /** Lets the controls go once their strip has gone; true when the strip is there. */
    bool stripAlive();

    juce::WeakReference<AudioNode> node;
    /** Set while resized() runs: its own width reset must not lay out a second time. */
    bool layingOut = false;

    /** Timer repaints are skipped while nobody can see them; the paint that shows the view again draws its state. */
    ShowingWatcher showing { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNodeUI)
};
