/*
 * Renders a white 10 by 10 square through the glow effect and probes single pixels for the blur,
 * the image on top and the colour wash.
 */
#include <gtest/gtest.h>

#include "parameters/MidiGlowEffect.h"

TEST (MidiGlowEffect, GlowsAroundTheImageAndWashesWithAVisibleColour)
{
    juce::Image source (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (source);
        g.setColour (juce::Colours::white);
        g.fillRect (15, 15, 10, 10);
    }

    auto render = [&source] (juce::Colour colour) {
        MidiGlowEffect glow;
        glow.glowRadius = 3.0f;
        glow.glowColour = colour;
        juce::Image out (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (out);
        // Copying a juce::Image shares its pixels, so createCopy gives each render pixels of its
        // own.
        auto copy = source.createCopy();
        glow.applyEffect (copy, g, 1.0f, 1.0f);
        return out;
    };

    const auto green = render (juce::Colours::green);
    // The square starts at x = 15, so x = 13 lies two pixels outside it, within the radius of 3.
    EXPECT_GT (green.getPixelAt (13, 20).getAlpha(), 0) << "the blur reaches outside the square";
    EXPECT_EQ (green.getPixelAt (20, 20).getAlpha(), 255);
    // The green has no red in it, so a high red value can only come from the white square.
    EXPECT_GT (green.getPixelAt (20, 20).getRed(), 200) << "the image is drawn over its glow";
    EXPECT_GT (green.getPixelAt (0, 0).getAlpha(), 0) << "a visible glow colour washes the whole area";

    const auto none = render (juce::Colours::transparentBlack);
    EXPECT_EQ (none.getPixelAt (0, 0).getAlpha(), 0);
}
