#pragma once

#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/TW_Button.h"
#include "ui/style/TW_Slider.h"

class AudioNode;

/** The mixing tile of one channel strip: its meter with the volume slider, a pan knob and a
    mute button. This is the least form the player's control set needs; the looper editor's
    work replaces it. Message thread only. */
class AudioNodeUI : public juce::Component,
                    public juce::TooltipClient
{
public:
    /** A tile for the strip (not null, must outlive the tile), named `name`. */
    AudioNodeUI (AudioNode* node, juce::String name);
    ~AudioNodeUI() override;

    void resized() override;
    juce::String getTooltip() override;

private:
    AudioNode* node;
    TW_Slider pan;
    TW_Button mute;
    std::unique_ptr<AudioLevelIndicator> meter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNodeUI)
};
