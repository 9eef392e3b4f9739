#pragma once

#include "ui/style/TW_Button.h"
#include "ui/style/ShowingWatcher.h"

class SamplePlayer;

/** The transport strip's big round button: launches the player's default action ("Launch",
    held) and shows the player's state by its colour and icon; while the player waits for its
    bar it blinks with the beat. Message thread only. */
class LaunchButton : public TW_Button,
                     public juce::Timer
{
public:
    explicit LaunchButton (SamplePlayer* player);
    ~LaunchButton() override;

    void paint (juce::Graphics&) override;
    /** Repaints while the player waits in state 7; stops in any other state. */
    void timerCallback() override;

    /** The colour the button shows now, before the hover lift. */
    juce::Colour getBaseColour();
    /** The icon for the player's state. */
    const juce::Drawable& getStateIcon();

private:
    juce::WeakReference<SamplePlayer> player;
    juce::uint32 blinkStart = 0;
    juce::SharedResourcePointer<MySharedData> sharedData;
    std::unique_ptr<juce::Drawable> ringIcon, darkRedLoopIcon, outlineIcon;

    /** Timer repaints are skipped while nobody can see them; the paint that shows the view again draws its state. */
    ShowingWatcher showing { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaunchButton)
};
