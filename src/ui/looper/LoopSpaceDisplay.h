#pragma once

#include "ui/looper/LooperSpacePad.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Button.h"

class VarnockProcessor;

/** The loop carousel: one LooperSpacePad per player on an ellipse, the focused one in front
    and largest, the others following in player order; on each 50 ms tick every pad moves a
    tenth of the way to its place. Two buttons step to the previous and next loop. Message
    thread only. */
class LoopSpaceDisplay : public ColorShiftingComponent,
                         public juce::Button::Listener,
                         public juce::Timer,
                         public juce::ChangeListener
{
public:
    /** The processor outlives the display. */
    explicit LoopSpaceDisplay (VarnockProcessor* processor);
    ~LoopSpaceDisplay() override;

    void paint (juce::Graphics&) override;
    /** Places the buttons and moves every pad one smoothing step. */
    void resized() override;
    void timerCallback() override { resized(); }
    void buttonClicked (juce::Button*) override {}
    /** Adds, re-points or deletes pads by player index; the next tick lays them out. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Repaints the changed pad together with every pad that draws each frame, as one
        rectangle: the pads overlap, and a frame clipped to the ragged union of their squares
        costs more than one clipped to a single rectangle. Each moving pad asks for the same
        rectangle, so a frame holds it once. */
    void repaintPads (const LooperSpacePad& changed);

    int getNumPads() const noexcept { return pads.size(); }
    LooperSpacePad* getPad (int index) const noexcept { return pads[index]; }
    juce::Point<float> getPadPosition (int index) const { return padPositions[index]; }

    /** Where pad k places behind the focus (k = 0 in front) aims on a display of w x h with n pads. */
    static juce::Point<double> targetFor (int k, int n, int w, int h) noexcept;

    VarnockProcessor* processor;
    std::unique_ptr<TW_Button> nextButton, previousButton;

private:
    SamplePlayer* fetchPlayer (int index) const;
    void addPad (int index);

    juce::OwnedArray<LooperSpacePad> pads;
    juce::Array<juce::Point<float>> padPositions;
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopSpaceDisplay)
};
