#pragma once

#include "ui/modulation/AutoModEditor.h"
#include "ui/modulation/ModulationViewKit.h"
#include "ui/style/SyncRepaintProxy.h"
#include "ui/style/TW_Slider.h"

class EnvFollAutomator;

/** The envelope follower's editor: its six knobs, a scrolling history of its output and the
    range control, a meter of the input peak on which the user drags the window of input levels
    (dB) that maps onto the output. Message thread only; levels and range are atomics. */
class EnvFollAutoEditor : public AutoModEditor
{
public:
    explicit EnvFollAutoEditor (EnvFollAutomator* follower);
    ~EnvFollAutoEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void enablementChanged() override {}

    /** The output history: an offscreen image scrolled 2 px per display frame, so a frame costs
        one short segment whatever the length of the history shown. */
    class HistGraph : public ColorShiftingComponent,
                      public SyncRepaintProxy
    {
    public:
        explicit HistGraph (EnvFollAutomator* follower);
        void paint (juce::Graphics&) override;
        void resized() override;

        juce::Image image { juce::Image::ARGB, 100, 50, true };

    private:
        EnvFollAutomator* follower;
        float previous = 0.0f;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistGraph)
    };

    /** Two thumbs over -60..0 dB; a drag sets the follower's range, pulled 1 dB apart when the
        thumbs meet. */
    class RangeTrigger : public modkit::HandSlider,
                         public juce::Timer
    {
    public:
        explicit RangeTrigger (EnvFollAutomator* follower);
        ~RangeTrigger() override;
        void paint (juce::Graphics&) override;
        void timerCallback() override { repaint(); }

        /** The range a pair of thumb values stands for. */
        static juce::Range<float> rangeFor (float minThumb, float maxThumb);

    private:
        EnvFollAutomator* follower;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeTrigger)
    };

    EnvFollAutomator* follower;
    TW_Slider attack, release, attackSlope, releaseSlope, syncSlider, hold;
    HistGraph history;
    RangeTrigger range;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvFollAutoEditor)
};
