#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SamplePlayer;

/** Shows the player's play mode and cycles it on a click: Loop, 1, 2, then Loop again for a
    clip of at least 0.8 of a bar, or 1 for a shorter one. Message thread only. */
class PlayModeToggle : public juce::Component,
                       public juce::SettableTooltipClient,
                       public juce::ChangeListener
{
public:
    PlayModeToggle() = default;
    ~PlayModeToggle() override;

    /** Points the selector at its strip's player and listens to it. */
    void setPlayer (SamplePlayer* player);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The clip length from which a click in mode 2 makes a loop: 0.8 of a bar of the shared
        transport, or 35280 samples without a sample rate or time signature. */
    int getLoopThreshold() const;

private:
    juce::WeakReference<SamplePlayer> player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayModeToggle)
};
