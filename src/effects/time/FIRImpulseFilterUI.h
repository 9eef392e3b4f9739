#pragma once

#include "effects/time/IR_Histogram.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class ConvolutionProcessor;

/** The impulse tester's own editor, 300 x 120: its "Mix" knob, a load button that only shows
    the folder icon (the reverb's editor does the loading) and the framed view. Message thread. */
class FIRImpulseFilterUI : public ColorShiftingComponent,
                           public juce::Button::Listener,
                           public juce::ChangeListener
{
public:
    explicit FIRImpulseFilterUI (ConvolutionProcessor& processor);
    ~FIRImpulseFilterUI() override;

    void resized() override;
    void buttonClicked (juce::Button*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    ConvolutionProcessor& processor;
    juce::OwnedArray<TW_Slider> sliders;
    juce::DrawableButton loadButton { "load", juce::DrawableButton::ImageFitted };
    std::unique_ptr<IR_Histogram> histogram;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FIRImpulseFilterUI)
};
