#pragma once

#include "framework/MySharedData.h"
#include "ui/modulation/AutoModEditor.h"
#include "ui/style/TW_Slider.h"

class SeqAutomator;

/** The step sequencer's editor: a graph in which the user draws the steps, a row of knobs for
    the sequence's settings and "X", which zeroes every step. Any press inside makes a recorded
    sequence an ordinary one, which the recorder's clear then leaves alone. Message thread only. */
class SeqAutoEditor : public AutoModEditor
{
public:
    explicit SeqAutoEditor (SeqAutomator* seq);
    ~SeqAutoEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The step graph: the shaped curve, the play dot and, under the mouse, the grid of steps.
        Each paint reads one copy of the curve, so it never holds the curve's lock for long. */
    class AutomationGraph : public ColorShiftingComponent,
                            public juce::Timer
    {
    public:
        explicit AutomationGraph (SeqAutomator* seq);
        ~AutomationGraph() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void timerCallback() override { repaint(); }

        /** The play dot's place in the sequence, in [0, 1) whatever the song position. */
        double getPlayPosition() const;

    private:
        void drawAt (juce::Point<float> position);

        SeqAutomator* seq;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationGraph)
    };

    juce::SharedResourcePointer<MySharedData> sharedData;
    SeqAutomator* seq;
    TW_Slider steps, shape, amount, dest, length, skew, syncSlider, rangeSlider;
    juce::TextButton clearButton { "X" };
    AutomationGraph graph;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqAutoEditor)
};
