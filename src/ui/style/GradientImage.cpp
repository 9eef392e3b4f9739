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
    // Only the part under the clip: juce clips an image by an edge table the size of the image,
    // intersected with the clip, which for a small clip costs far more than the pixels drawn.
    const auto part = g.getClipBounds().getIntersection (image.getBounds());
    if (part.isEmpty())
        return;
    if (part.getWidth() * part.getHeight() <= runHeight * runHeight * 4)
    {
        g.drawImageAt (part == image.getBounds() ? image : image.getClippedImage (part), part.getX(), part.getY());
        return;
    }
    // A frame's clip is often a few small areas far apart (a meter, a play line, a pad's edge):
    // their bounds would cost the whole window. So the part goes in rows, each drawn as the
    // runs of its cells that the clip reaches.
    for (int y = part.getY(); y < part.getBottom(); y += runHeight)
    {
        const int h = juce::jmin (runHeight, part.getBottom() - y);
        for (int x = part.getX(); x < part.getRight();)
        {
            const auto cell = [&] (int left) { return juce::Rectangle<int> (left, y, juce::jmin (runHeight, part.getRight() - left), h); };
            if (! g.clipRegionIntersects (cell (x)))
            {
                x += runHeight;
                continue;
            }
            int end = x + cell (x).getWidth();
            while (end < part.getRight() && g.clipRegionIntersects (cell (end)))
                end += cell (end).getWidth();
            const juce::Rectangle<int> run (x, y, end - x, h);
            g.drawImageAt (image.getClippedImage (run), run.getX(), run.getY());
            x = end;
        }
    }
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
