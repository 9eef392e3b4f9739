#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MidiParam;

/** The loop roller's strip of length cells, 1/64 of a measure doubling to the right, with a
    scroll arrow at each end. Holding a cell rolls a slice of that length ("Slice Trigger" on,
    "Slice Length" set); dragging changes the length; releasing ends the roll.
    Message thread only. */
class TrackLoopControl : public juce::Component,
                         public juce::ChangeListener
{
public:
    /** A strip for the length and roll parameters; listens to both. */
    TrackLoopControl (MidiParam* lengthParam, MidiParam* rollParam);
    ~TrackLoopControl() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** How many cells fit: (w - 20) / 30, at most 11. */
    int getNumCells() const noexcept;
    /** The label of a length: "1/64" .. "1/2", "1" .. "16", else empty. */
    static juce::String labelFor (float length);

    /** The length of the leftmost cell, in measures. */
    float firstLength = 1.0f / 64.0f;

    static constexpr float minLength = 1.0f / 64.0f, maxLength = 16.0f;

private:
    float lengthAt (int x) const;
    void setParam (MidiParam* p, float value);

    juce::WeakReference<MidiParam> lengthParam, rollParam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackLoopControl)
};
