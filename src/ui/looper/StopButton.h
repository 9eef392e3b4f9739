#pragma once

#include "ui/style/TW_Button.h"

class SamplePlayer;

/** The strip's stop button ("Stop", held): its "on" icon and background while the player does not play. */
class StopButton : public TW_Button
{
public:
    explicit StopButton (SamplePlayer* player);
    ~StopButton() override;
    void paint (juce::Graphics&) override;

private:
    juce::WeakReference<SamplePlayer> player;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StopButton)
};
