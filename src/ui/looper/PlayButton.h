#pragma once

#include "ui/style/TW_Button.h"

class SamplePlayer;

/** The strip's play button ("Play", held): its "on" icon and background while the player plays. */
class PlayButton : public TW_Button
{
public:
    explicit PlayButton (SamplePlayer* player);
    ~PlayButton() override;
    void paint (juce::Graphics&) override;

private:
    juce::WeakReference<SamplePlayer> player;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayButton)
};

/** Draws a transport button: the shared button body, then the parameter's "on" or normal icon
    fitted inside a margin of a fifth of the smaller side. */
void paintTransportButton (juce::Graphics& g, TW_Button& button, bool on);
