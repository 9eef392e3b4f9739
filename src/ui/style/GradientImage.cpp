#include "ui/style/GradientImage.h"

void GradientImage::fill (juce::Graphics& g, const juce::ColourGradient& gradient, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // Drawn at the context's pixel scale, the image then lands on whole pixels unresampled.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Point<int> size (width, height);
    if (! image.isValid() || size != drawnSize || scale != drawnScale || gradient != drawn)
    {
        const int w = juce::jmax (1, juce::roundToInt ((float) width * scale));
        const int h = juce::jmax (1, juce::roundToInt ((float) height * scale));
        if (image.isValid() && image.getWidth() == w && image.getHeight() == h)
            image.clear (image.getBounds());
        else
            image = juce::Image (juce::Image::ARGB, w, h, true);
        juce::Graphics shade (image);
        shade.addTransform (juce::AffineTransform::scale (scale));
        shade.setGradientFill (gradient);
        shade.fillRect (0, 0, width, height);
        drawn = gradient;
        drawnSize = size;
        drawnScale = scale;
    }
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}

void GradientImage::fillPath (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient, int width, int height)
{
    const juce::Graphics::ScopedSaveState state (g);
    if (g.reduceClipRegion (path))
        fill (g, gradient, width, height);
}
