/*
 * Paints one equaliser bar as a translucent fill with an outline, from the parameter's value down
 * to the bottom edge, tinted by its value and its horizontal place.
 */
#include "effects/eq/EQSlider.h"
#include "ui/style/PanelPainting.h"

void EQSlider::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 10 || h < 10)
        return;
    showLabel = false;
    label.setVisible (false);

    auto* p = getParam();
    const float v = p != nullptr ? juce::jlimit (0.0f, 1.0f, p->getValue()) : 0.0f;
    // The cap at h - 2 leaves a bar one pixel high at value 0: top is h - 2 and the height h - 1 -
    // top.
    const float top = juce::jlimit (0.0f, (float) h - 2.0f, (1.0f - v) * (float) h);
    const float across = getParentComponent() != nullptr ? (float) getX() / (float) juce::jmax (1, getParentWidth())
                                                         : (float) getX() / (float) juce::jmax (1, monitorAreaOf (*this).getWidth());
    const auto colour = findColour (10002).withBrightness (0.5f + 0.5f * v).withRotatedHue (0.15f * across + 0.1f * v);

    const juce::Rectangle<float> bar (1.0f, top, (float) w - 2.0f, juce::jmax (0.0f, (float) h - 1.0f - top));
    g.setColour (colour.withAlpha ((juce::uint8) 0x26));
    g.fillRect (bar);
    g.setColour (colour.withSaturation (0.5f).withAlpha ((juce::uint8) 0xB2));
    g.drawRect (bar, 1.0f);
}
