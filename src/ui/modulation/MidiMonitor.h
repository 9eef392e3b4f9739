#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

class MySharedData;
class MidiHistory;

/** The last MIDI messages the process received, newest first, one per row; a click on a row
    picks that message, which the parameter editor then maps. It keeps no history of its own:
    every paint reads the shared ring. Message thread only. */
class MidiMonitor : public juce::Component,
                    private juce::Timer
{
public:
    MidiMonitor();
    ~MidiMonitor() override;

    /** Height of one listed row. */
    static constexpr int rowHeight = 20;
    /** Rows drawn. */
    static constexpr int numRows = 10;
    /** Lower than this, only the newest message shows, centred on one line. */
    static constexpr int minListHeight = 26;

    /** The n-th most recent message of the process (n from 1). */
    juce::MidiMessage getRecentMessage (int n) const;
    /** The n-th most recent message of a history (n from 1 to its capacity). */
    static juce::MidiMessage recentMessageOf (const MidiHistory& history, int n);
    /** True when both are controllers of one number, or notes (on or off) of one number, on one channel. */
    static bool isSameControl (const juce::MidiMessage& a, const juce::MidiMessage& b);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The picked message; an empty system-exclusive message, which matches nothing, until a pick. */
    juce::MidiMessage selectedMessage;

private:
    void timerCallback() override;

    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitor)
};
