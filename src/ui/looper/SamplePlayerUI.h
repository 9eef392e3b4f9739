#pragma once

#include "ui/looper/LaunchButton.h"
#include "ui/looper/PlayButton.h"
#include "ui/looper/PlayModeToggle.h"
#include "ui/looper/StopButton.h"
#include "ui/looper/WaveformViewer.h"

class SamplePlayer;

/** The transport strip of one loop player: launch button, play, stop, record and stack, the
    play-mode selector and, when wide enough, the waveform. Buttons act only through the
    player's parameters. Message thread only. */
class SamplePlayerUI : public juce::Button::Listener,
                       public ColorShiftingComponent,
                       public juce::TooltipClient,
                       public juce::ChangeListener
{
public:
    /** A strip for an existing player. */
    explicit SamplePlayerUI (SamplePlayer* player);
    ~SamplePlayerUI() override;

    /** The hidden save-preset button opens the save-preset panel. */
    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Makes a player parameter a held 0..1 switch with whole-number steps. */
    static void setUpHeldButton (MidiParam& param);

    juce::WeakReference<SamplePlayer> player;
    juce::DrawableButton savePresetButton { "save program", juce::DrawableButton::ImageOnButtonBackground };
    WaveformViewer waveform;
    PlayModeToggle modeToggle;
    LaunchButton launchButton;
    std::unique_ptr<PlayButton> playButton;
    std::unique_ptr<StopButton> stopButton;
    std::unique_ptr<TW_Button> recordButton, stackButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayerUI)
};
