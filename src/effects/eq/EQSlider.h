#pragma once

#include "ui/style/TW_Slider.h"

/** One bar of the graphic equaliser: a TW_Slider whose caption never shows and which leaves
    presses and drags to its editor (so no menu opens on a bar); the double click still resets
    its band to 0 dB. Message thread only. */
class EQSlider : public TW_Slider
{
public:
    using TW_Slider::TW_Slider;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    /** A translucent bar from the value's height to the bottom. */
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQSlider)
};
