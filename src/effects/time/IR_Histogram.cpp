/*
 * Paints a frame from the look's outline colour, a darkened copy blending radially into a
 * hue-shifted one; timer ticks only ask for a repaint.
 */
#include "effects/time/IR_Histogram.h"

IR_Histogram::IR_Histogram (ConvolutionProcessor* p) : processor (p) {}

IR_Histogram::~IR_Histogram() { stopTimer(); }

void IR_Histogram::timerCallback() { repaint(); }

void IR_Histogram::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 8 || h < 8)
        return;

    const auto outline = findColour (10020);
    auto a = outline.withMultipliedBrightness (0.5f);
    // The hue turns with width: 1500 pixels give 0.1 of a full circle.
    auto b = outline.withRotatedHue ((float) w / 15000.0f);
    if (isMouseOverOrDragging (true))
    {
        a = a.withMultipliedBrightness (1.2f);
        b = b.withMultipliedBrightness (1.25f);
    }
    // Focus multiplies on top of hover, so with both a is scaled by 1.2 x 1.4 = 1.68.
    if (hasKeyboardFocus (true))
    {
        b = b.withMultipliedBrightness (1.5f);
        a = a.withMultipliedBrightness (1.4f);
    }

    g.setGradientFill (juce::ColourGradient (a, 0.0f, 0.0f, b, (float) w, (float) (2 * h / 3), true));
    g.drawRect (juce::Rectangle<float> (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f), 1.0f);
}
