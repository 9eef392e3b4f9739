#pragma once

#include "ui/modulation/MidiMonitor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MidiParam;

/** A panel for one parameter: a two-thumb slider that narrows its current range inside its
    full range, a MIDI monitor whose picked message "learn" maps to the parameter, and the list
    of its learned messages, where a click switches a mapping's "fine" flag.

    It holds no state of its own: every change goes straight into the parameter. The parameter
    may go first; the panel then does nothing. Message thread only. */
class ParameterEditor : public juce::Component
{
public:
    /** The learned messages of the parameter, 22 pixels a row, fine ones in green. */
    class MidiMapUI : public juce::Component
    {
    public:
        static constexpr int rowHeight = 22;

        ~MidiMapUI() override;
        /** Switches "fine" on every mapping of the clicked row's controller or note. */
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        juce::WeakReference<MidiParam> param;
    };

    explicit ParameterEditor (MidiParam* param);
    ~ParameterEditor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    /** Presses anywhere in the panel mark the user's gestures, which alone may move the range;
        the release of a press on the range slider applies the thumbs' final places. */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Sets the parameter's current range from the two thumbs; only the user's drags call it. */
    void applyThumbs();
    /** Maps the monitor's picked message when it is a controller or a note. */
    void learnSelectedMessage();

    juce::WeakReference<MidiParam> param;
    juce::Slider rangeSlider { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
    juce::TextButton learnButton { "learn" };
    MidiMonitor midiMonitor;
    MidiMapUI midiMapUI;

private:
    int pressesInside = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterEditor)
};
