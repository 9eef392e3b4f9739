#pragma once

#include "ui/frame/MetronomeDisplay.h"
#include "ui/style/DisplayTimer.h"

/** The looper frame's tempo widget: a "BPM" caption, a "Tap" button for two-tap tempo, an
    editable tempo number and the beat cells. It asks the shared play head for a tempo, which
    the audio thread applies at its next block, and shows the tempo each block publishes.
    Message thread only. */
class MetronomeWidget : public juce::Component,
                        public DisplayTimer,
                        public juce::Button::Listener,
                        public juce::Label::Listener
{
public:
    MetronomeWidget();
    ~MetronomeWidget() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void timerCallback() override;
    /** Re-reads the idle tap button's colours from the new palette. */
    void lookAndFeelChanged() override;

    /** A tap at a time of the millisecond counter: the first arms, the second sets the tempo. */
    void tapAt (double nowMs);
    /** The tempo for two taps the given time apart, limited to 20..300 bpm. */
    static float tempoForTapInterval (double intervalMs) noexcept;
    /** The tempo for a typed text, limited to 20..300 bpm; NaN for a text that names no number
        ("nan"), which then changes nothing. */
    static float tempoForText (const juce::String& text) noexcept;
    /** Drops an armed tap older than 2000 ms at the given time. */
    void dropStaleTap (double nowMs);

    juce::Label tempoLabel;
    juce::TextButton tapButton;
    MetronomeDisplay display;

    /** The tempo last written into the label. */
    double shownTempo = 120.0;
    /** Time of the arming tap in ms of the hi-res counter; 0 when not armed. */
    double tapStartTime = 0.0;

private:
    /** Shows the tap button as idle again. */
    void disarm();
    /** Gives the tap button its body and text colours, whether pressed or not. */
    void colourTap (juce::Colour body, juce::Colour text);
    void setTempo (float bpm);

    juce::SharedResourcePointer<MySharedData> sharedData;
    /** The palette colour of the idle tap button: 10000 until the first tap is done, then 10001. */
    int idleBodyId = 10000;

    /** The tempo readout and a stale tap only matter to somebody who sees them. */
    ShowingWatcher showing { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeWidget)
};
