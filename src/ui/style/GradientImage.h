#pragma once

#include <juce_graphics/juce_graphics.h>

/** A gradient drawn once into an image the size of the area it shades, for a view that shades
    with the same gradient frame after frame: drawing the image costs a blend a pixel where a
    radial gradient costs a square root. The gradient drawn into a clear image holds exactly the
    pixels it would blend, so the image draws the same picture. The image is drawn again only
    when the gradient or the area's size changes. A context whose pixels are not the component's
    own (a scaled window) is shaded with the gradient itself, as resampling would blur the image.

    Shapes are shaded by clipping to them and drawing the image: juce's image fill type repeats
    its image and finds each pixel's place in it with a division, which costs about as much as
    the gradient's square root. Message thread only. */
class GradientImage
{
public:
    /** Shades what the context's clip leaves of a width x height area at the local origin. */
    void fill (juce::Graphics&, const juce::ColourGradient&, int width, int height);
    /** Shades the path, which lies inside the width x height area at the local origin. */
    void fillPath (juce::Graphics&, const juce::Path&, const juce::ColourGradient&, int width, int height);

private:
    /** The height of the rows, and the width of the cells, a large clip is drawn in. */
    static constexpr int runHeight = 32;
    void drawImage (juce::Graphics&, const juce::ColourGradient&, int width, int height);

    juce::Image image;
    juce::ColourGradient drawn;
    juce::Point<int> drawnSize;
};
