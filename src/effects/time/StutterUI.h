#pragma once

#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/SyncRepaintProxy.h"
#include "ui/style/TW_Slider.h"

class StutterProcessor;

/** The stutter's editor: one bar of input as a level picture with the grain, the window grid and
    the play heads (MeasureViewer), the grain knobs, the two strips' meters and the "Gate" and
    "Dynamics" toggles. Message thread only. */
class StutterUI : public ColorShiftingComponent
{
public:
    /** The bar picture; pressing in it picks the grain: across is the bar, up is a longer grain. */
    class MeasureViewer : public ColorShiftingComponent,
                          private SyncRepaintProxy,
                          private juce::ChangeListener
    {
    public:
        explicit MeasureViewer (StutterProcessor* processor);
        ~MeasureViewer() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        /** Draws the level of the samples written since the last look into the picture; true
            when any were written. Looked at with the display, at most 20 times a second. */
        bool frameChanged() override;

        /** The alpha byte of the grain rectangle: engaged 178, released 76. */
        static juce::uint8 grainAlpha (bool engaged) noexcept { return engaged ? 178 : 76; }

        int lastDrawn = 0;
        juce::Image levelImage { juce::Image::ARGB, 300, 50, true };
        juce::Point<float> lastPoint;

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }
        void point (const juce::MouseEvent& e, bool clamp);

        StutterProcessor* processor;
        MidiParam *positionParam, *lengthParam, *enabledParam;
    };

    explicit StutterUI (StutterProcessor* processor);
    ~StutterUI() override;

    void resized() override;

    StutterProcessor* processor;
    juce::OwnedArray<TW_Slider> sliders;
    AudioLevelIndicator thruMeter, stutterMeter;
    MeasureViewer viewer;
    juce::TextButton gateButton { "Gate" }, dynamicsButton { "Dynamics" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StutterUI)
};
