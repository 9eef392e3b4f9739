#pragma once

#include "ui/style/TW_Button.h"
#include "ui/style/TW_ComboBox.h"
#include "ui/style/TW_Slider.h"

class SamplePlayer;

/** The "Tempo & Key" panel of a player: tempo, pitch and speed columns, a box that sets the
    loop length in measures, a list of semitone offsets, and the resync and sync-lock buttons.
    The tempo column is disabled while "Sync Lock" holds the tempo to the master. Holds its
    player weakly: a control outliving its player goes inert. Message thread only. */
class SyncControl : public ColorShiftingComponent,
                    public juce::ComboBox::Listener,
                    public juce::TooltipClient,
                    public juce::ChangeListener
{
public:
    explicit SyncControl (SamplePlayer* player);
    ~SyncControl() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** A pick in the measures box sets the player's loop length; the key box changes nothing. */
    void comboBoxChanged (juce::ComboBox*) override;
    juce::String getTooltip() override;
    /** "Sync Lock" changed: the tempo column follows. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Enables the tempo column only while "Sync Lock" is off. */
    void refreshTempoEnablement();

    juce::WeakReference<SamplePlayer> player;
    TW_Slider tempoSlider, pitchSlider, speedSlider;
    TW_ComboBox measuresBox { "length" }, keyBox { "key" };
    TW_Button resyncButton, syncLockButton;

private:
    juce::WeakReference<MidiParam> syncLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncControl)
};
