#pragma once

#include "ui/looper/LooperSpacePad.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/TW_Button.h"
#include <vector>

class VarnockProcessor;

/** The loop carousel: one LooperSpacePad per player on an ellipse, the focused one in front
    and largest, the others following in player order; on each 50 ms tick every pad moves a
    tenth of the way to its place. Two buttons step to the previous and next loop. Message
    thread only. */
class LoopSpaceDisplay : public ColorShiftingComponent,
                         public juce::Button::Listener,
                         public DisplayTimer,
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

    /** Repaints a pad's changed area (pad-local) within a few rectangles for the whole
        carousel: every rectangle of a frame's clip costs each drawing under it a pass, and the
        window a blit of its own. */
    void repaintPadArea (const LooperSpacePad& pad, const juce::RectangleList<int>& area);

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

    /** The rectangles repainted since the last paint, a few at most. */
    std::vector<juce::Rectangle<int>> unpainted;
    static constexpr size_t maxRepaintAreas = 4;
    /** The pixels two rectangles may add by being repainted as their union. */
    static constexpr juce::int64 mergeAllowance = 3000;

    juce::OwnedArray<LooperSpacePad> pads;
    juce::Array<juce::Point<float>> padPositions;
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopSpaceDisplay)
};
