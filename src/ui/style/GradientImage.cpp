#include "ui/style/GradientImage.h"

namespace
{
/** Whether an image drawn at the local origin lands on whole pixels: under any other scale juce
    resamples it, which blurs it and costs more than the gradient. */
bool landsOnWholePixels (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
}
}   // namespace

void GradientImage::drawImage (juce::Graphics& g, const juce::ColourGradient& gradient, int width, int height)
{
    const juce::Point<int> size (width, height);
    if (! image.isValid() || size != drawnSize || gradient != drawn)
    {
        if (image.isValid() && image.getWidth() == width && image.getHeight() == height)
            image.clear (image.getBounds());
        else
            image = juce::Image (juce::Image::ARGB, width, height, true);
        juce::Graphics shade (image);
        shade.setGradientFill (gradient);
        shade.fillAll();
        drawn = gradient;
        drawnSize = size;
    }
    // Only the part under the clip: juce clips an image by an edge table as tall as the image,
    // which for a small clip costs far more than the pixels drawn.
    const auto part = g.getClipBounds().getIntersection (image.getBounds());
    if (part == image.getBounds())
        g.drawImageAt (image, 0, 0);
    else if (! part.isEmpty())
        g.drawImageAt (image.getClippedImage (part), part.getX(), part.getY());
}

void GradientImage::fill (juce::Graphics& g, const juce::ColourGradient& gradient, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    if (landsOnWholePixels (g))
        drawImage (g, gradient, width, height);
    else
    {
        g.setGradientFill (gradient);
        g.fillRect (0, 0, width, height);
    }
}

void GradientImage::fillPath (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    if (landsOnWholePixels (g))
    {
        const juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion (path))
            drawImage (g, gradient, width, height);
    }
    else
    {
        g.setGradientFill (gradient);
        g.fillPath (path);
    }
}
