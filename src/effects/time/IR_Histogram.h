#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ConvolutionProcessor;

/** The impulse tester's framed view: a one-pixel outline whose gradient brightens under the
    mouse and with the keyboard focus. Repaints every 500 ms once its timer runs. Message thread. */
class IR_Histogram : public juce::Component,
                     public juce::Timer
{
public:
    explicit IR_Histogram (ConvolutionProcessor* processor);
    ~IR_Histogram() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    ConvolutionProcessor* processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IR_Histogram)
};
