/*
 * Ages, extends and paints a trail of level pairs in one image that persists between frames.
 * drawNewPoints turns queued pairs into dots and sets the bins that drawLevelBars colours, so the
 * bars show a pair only when painted after it was read. Calling fade first leaves the new dots at
 * full strength. The bars stay unpainted until resize has accepted a size, because it builds their
 * gradients.
 */
#include "effects/dynamics/LevelTrail.h"
#include "effects/dynamics/DynamicsScale.h"

#include <juce_audio_basics/juce_audio_basics.h>

LevelTrail::LevelTrail()
{
    inLevels.insertMultiple (0, 0.0f, ringSize);
    outLevels.insertMultiple (0, 0.0f, ringSize);
}

void LevelTrail::resize (int w, int h)
{
    if (w < 30 || h < 30)
        return;
    if (image.getWidth() != w || image.getHeight() != h)
        image = image.rescaled (w, h, juce::Graphics::highResamplingQuality);
    copy = juce::Image (juce::Image::ARGB, w, h, true);

    // Stop 0 lies at y = h and stop k at k / 60 of the way up, so stop 30 is at half height.
    inBar = juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, (float) h, juce::Colours::transparentBlack, 0.0f, 0.0f, false);
    for (int k = 1; k < numBins; ++k)
        inBar.addColour ((double) k / numBins, juce::Colours::green);
    outBar = inBar;
}

void LevelTrail::fade (float w, float h)
{
    fadesLeft = juce::jmax (0, fadesLeft - 1);
    image.multiplyAllAlphas (0.9f);
    // The copy is a null image until the first accepted resize, so an earlier fade allocates it
    // here.
    if (copy.getWidth() != image.getWidth() || copy.getHeight() != image.getHeight())
        copy = juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    copy.clear (copy.getBounds());
    {
        juce::Graphics c (copy);
        c.drawImageAt (image, 0, 0);
    }
    // Without this clear the shrunken picture would blend over the unshrunk one and smear it.
    image.clear (image.getBounds());
    juce::Graphics t (image);
    t.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Old points drift towards (width / 2, 0.9 height) as they fade.
    t.drawImageTransformed (copy, juce::AffineTransform (0.995f, 0.0f, 0.0025f * w, 0.0f, 0.995f, 0.0045f * h));
}

int LevelTrail::drawNewPoints (LockFreeQueue& inQueue, LockFreeQueue& outQueue, float w, float h, const DotColour& colour)
{
    const int nIn = inQueue.readToArray (inLevels, readIndex);
    const int nOut = outQueue.readToArray (outLevels, readIndex);
    const int n = juce::jmin (nIn, nOut);
    // resize ignores graphs under 30 px, so image and graph can differ in size: dots are placed in
    // graph units and scaled.
    const float sx = (float) image.getWidth() / juce::jmax (1.0f, w), sy = (float) image.getHeight() / juce::jmax (1.0f, h);

    juce::Graphics t (image);
    t.addTransform (juce::AffineTransform::scale (sx, sy));
    for (int i = 0; i < n; ++i)
    {
        // The decay runs per pair, not per frame: a bin left unmarked for 100 pairs falls to about
        // 0.61.
        juce::FloatVectorOperations::multiply (inBins.data(), 0.995f, numBins);
        juce::FloatVectorOperations::multiply (outBins.data(), 0.995f, numBins);
        const int k = (readIndex + i) % ringSize;
        // Silence is held at the floor: it marks the bottom-left corner and bin 0.
        const float vIn = 1.0f - DynamicsScale::fractionOf (DynamicsScale::toDecibels (inLevels[k]), floorDb, scaleExponent);
        const float uOut = DynamicsScale::fractionOf (DynamicsScale::toDecibels (outLevels[k]), floorDb, scaleExponent);
        // A fraction of 0.5 gives 29.5 and so bin 29; bin 59 needs the full 1.0.
        inBins[(size_t) juce::jlimit (0, numBins - 1, (int) (59.0f * vIn))] = 1.0f;
        outBins[(size_t) juce::jlimit (0, numBins - 1, (int) (59.0f * (1.0f - uOut)))] = 1.0f;

        const juce::Point<float> centre (vIn * w, uOut * h);
        t.setColour (colour (i, n, centre));
        t.fillEllipse (centre.x - 2.0f, centre.y - 2.0f, 4.0f, 4.0f);
        lastPoint = { vIn, uOut };
        hasPoint = true;
    }
    readIndex = (readIndex + n) % ringSize;
    if (n > 0)
        fadesLeft = fadesToClear;
    return n;
}

void LevelTrail::drawLevelBars (juce::Colour colour, float hueTurn, float w, float h)
{
    for (auto [bar, bins] : { std::pair { &inBar, &inBins }, std::pair { &outBar, &outBins } })
    {
        // Two end colours and 59 added stops make 61; a default gradient has fewer, and the loop
        // below sets stops by index.
        if (bar->getNumColours() != numBins + 1)
            return;
        for (int k = 0; k < numBins; ++k)
        {
            const float v = juce::jlimit (0.0f, 1.0f, (*bins)[(size_t) k]);
            bar->setColour (k, colour.withAlpha (v).withRotatedHue (hueTurn * v));
        }
        bar->setColour (numBins, colour.withAlpha (0.0f));
    }
    juce::Graphics t (image);
    t.addTransform (juce::AffineTransform::scale ((float) image.getWidth() / juce::jmax (1.0f, w), (float) image.getHeight() / juce::jmax (1.0f, h)));
    t.setGradientFill (inBar);
    t.fillRect (0.0f, 0.0f, 4.0f, h);
    t.setGradientFill (outBar);
    t.fillRect (w - 4.0f, 0.0f, 4.0f, h);
}
