#pragma once

#include "ui/style/ColorShiftingComponent.h"

/** The small colour panel at the top centre of the frame: hue, saturation and brightness
    sliders for the palette's seed. Each move rebuilds the process's palette and tells the
    window. It deletes itself once keyboard focus has left it (or at shut-down).
    Message thread only. */
class ColorShifter : public ColorShiftingComponent,
                     public juce::Slider::Listener,
                     public juce::Timer,
                     public juce::DeletedAtShutdown
{
public:
    /** Starts from the current palette seed; applies nothing. */
    ColorShifter();
    ~ColorShifter() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback() override;

    /** Builds the palette from the three sliders and tells the top-level component. */
    void applyColour();

    juce::Slider hueSlider, saturationSlider, brightnessSlider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorShifter)
};
