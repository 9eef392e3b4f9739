#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The glow of a learner: a blurred, tinted copy of the component under it, plus a faint wash
    of the glow colour while that colour is visible. */
class MidiGlowEffect : public juce::GlowEffect
{
public:
    MidiGlowEffect();

    /** Draws the image with its glow. */
    void applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha) override;

    float glowRadius = 2.0f;
    juce::Colour glowColour { juce::Colours::transparentBlack };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiGlowEffect)
};
