#pragma once

#include "ui/style/StyleSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdlib>

namespace graph_testing
{
/** True when every channel of the two colours differs by at most `tolerance`. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

/** The component painted off screen at its own size. */
inline juce::Image paintOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

/** Every pixel of the image, as a string of the first one that is not `colour`, or empty. */
inline juce::String firstPixelOtherThan (const juce::Image& image, juce::Colour colour)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y) != colour)
                return juce::String (x) + "," + juce::String (y) + " " + data.getPixelColour (x, y).toString();
    return {};
}
}   // namespace graph_testing
