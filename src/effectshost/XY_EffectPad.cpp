/*
 * Links two slot parameters to the base graph and redraws its image from their current values:
 * background first, then a glow, then a small handle on top.
 */
#include "effectshost/XY_EffectPad.h"
#include "effectshost/PluginReferencer.h"
#include "ui/style/StyleSheet.h"

XY_EffectPad::XY_EffectPad (PluginReferencer* slot)
    : XY_Graph (nullptr, -1, -1)
{
    // The base starts with no parameters, so both are linked here; a null slot links none.
    linkXY (slot != nullptr ? slot->getMidiParam (0) : nullptr, slot != nullptr ? slot->getMidiParam (1) : nullptr);
    // The glow marks the point; the base's own handle would only cover it.
    drawHandle = false;
}

XY_EffectPad::~XY_EffectPad() = default;

void XY_EffectPad::refreshGraph()
{
    juce::Graphics g (graphImage);
    g.fillAll (findColour (StyleSheet::shadowColourId));

    auto* x = getXParam();
    auto* y = getYParam();
    // With either parameter missing, only the background is drawn.
    if (x == nullptr || y == nullptr)
        return;

    const float W = (float) graphImage.getWidth(), H = (float) graphImage.getHeight();
    const float xv = x->getValue(), yv = y->getValue();
    // Image y grows downwards, so Y is flipped: values 0.25 and 0.75 in a 200 by 100 image give
    // the point (50, 25).
    const juce::Point<float> p (xv * W, (1.0f - yv) * H);
    const auto c = findColour (StyleSheet::accentColourId).withRotatedHue (0.3f + 0.2f * xv + 0.1f * yv);

    // Past the gradient's radius the faint outer colour continues, so the whole image is tinted.
    g.setGradientFill (juce::ColourGradient (c, p, c.withAlpha ((juce::uint8) 26), p + juce::Point<float> (p.getDistanceFromOrigin(), 0.0f), true));
    g.fillAll();

    const juce::Rectangle<float> handle (p.x - 2.0f, p.y - 2.0f, 4.0f, 4.0f);
    g.setColour (c.withAlpha ((juce::uint8) 128));
    g.fillEllipse (handle);
    g.setColour (c);
    g.drawEllipse (handle, 1.0f);
}
