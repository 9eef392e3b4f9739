/*
 * Paints a component image in layers: its blurred shape in the glow colour, the image itself, then
 * a thin wash over its bounds.
 */
#include "parameters/MidiGlowEffect.h"

MidiGlowEffect::MidiGlowEffect()
{
    setGlowProperties (2.0f, juce::Colours::white);
}

void MidiGlowEffect::applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha)
{
    juce::Image blurred (image.getFormat(), image.getWidth(), image.getHeight(), true);

    // At least 1: radius 2 at scale 1.5 gives 6.
    const int kernelSize = juce::jmax (1, juce::roundToInt (glowRadius * scaleFactor * 2.0f));
    juce::ImageConvolutionKernel blurKernel (kernelSize);
    blurKernel.createGaussianBlur (glowRadius);
    blurKernel.applyToImage (blurred, image, image.getBounds());

    g.setColour (glowColour.withMultipliedAlpha (alpha));
    g.drawImageAt (blurred, 0, 0, true);

    g.setOpacity (alpha);
    g.drawImageAt (image, 0, 0);

    // A transparent colour gives 0 and skips the fill; alpha 51 of 255 already reaches the cap.
    const float washAlpha = juce::jmin (0.2f, glowColour.getAlpha() / 255.0f);
    if (washAlpha > 0.0f)
    {
        g.setColour (glowColour.withAlpha (washAlpha));
        g.fillRect (image.getBounds());
    }
}
