#pragma once

#include "ui/looper/WaveformViewer.h"

/** The cue strip: a waveform viewer on which the player's eight hot cues are placed, moved and
    removed. A press near a cue selects it, a press elsewhere moves the play position and leaves
    an insertion line; "+" fills the first empty cue there and "-" empties the selected one.
    Cues are found by the hand cursor; none is drawn. Message thread only. */
class CueWaveform : public WaveformViewer
{
public:
    explicit CueWaveform (SamplePlayer* player);
    ~CueWaveform() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    /** "+": the first empty cue takes the insertion line's place. */
    void addCue();
    /** "-": empties the selected cue. */
    void removeCue();

    int selectedCue = -1;
    int insertX = -1;
    juce::TextButton addButton { "+" };
    juce::TextButton removeButton { "-" };

    /** How near, in pixels, the pointer must be to a cue to reach it. */
    static constexpr int reach = 10;

private:
    /** The last cue whose place lies nearer than `reach` to x, or -1. */
    int cueNear (int x) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueWaveform)
};
