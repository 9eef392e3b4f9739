#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace style_testing
{
/** The component as it paints itself off screen, on a transparent background. */
inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

/** The component painted off screen into a clear ARGB image of its size, at least 1 x 1. Unlike
    snapshot, which gives an opaque component an RGB image, a pixel it leaves uncovered stays
    see-through. */
inline juce::Image paintedOnClear (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** True when no pixel of the image was touched. */
inline bool isBlank (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0)
                return false;
    return true;
}

/** True when both images have the same size and the same pixels. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;
    return true;
}

/** The largest difference of one colour channel between two images of the same size. */
inline int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    jassert (a.getBounds() == b.getBounds());
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            for (auto [u, v] : { std::pair { p.getRed(), q.getRed() }, std::pair { p.getGreen(), q.getGreen() },
                                 std::pair { p.getBlue(), q.getBlue() }, std::pair { p.getAlpha(), q.getAlpha() } })
                largest = std::max (largest, std::abs ((int) u - (int) v));
        }
    return largest;
}
}   // namespace style_testing
