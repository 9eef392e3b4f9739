/*
 * Paints panel surfaces whose lighting depends on where they sit on the monitor. The shine, the
 * fade and the lit panel take the component's screen bounds and the area from monitorAreaOf,
 * derive an angle from them and turn it into gradients; the border and the header need only size,
 * state and style colours. computeShine and computeFade work on plain rectangles, without touching
 * a component. Nothing is remembered between calls except in the GradientImage a caller passes in.
 */
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

#include <cmath>

ShineGeometry computeShine (juce::Rectangle<int> localSize, juce::Rectangle<int> screenBounds,
                            juce::Rectangle<int> monitorArea) noexcept
{
    const int w = localSize.getWidth(), h = localSize.getHeight();
    // The floor of 200 keeps the gradient broad on small views and the division by W below valid.
    const float W = (float) juce::jmax (200, w);
    const float H = (float) juce::jmax (200, h);

    const float cx = (float) screenBounds.getX() + (float) screenBounds.getWidth() * 0.5f;
    const float cy = (float) screenBounds.getY() + (float) screenBounds.getHeight() * 0.5f;
    const float mx = (float) (monitorArea.getX() + monitorArea.getWidth() / 2);
    const float my = (float) (monitorArea.getY() + monitorArea.getHeight() / 2);

    // Clockwise angle from straight up, seen from the monitor's centre: a view to its right gives
    // pi / 2. Screen y grows downwards, hence my - cy.
    const float angle = std::atan2 (cx - mx, my - cy);
    // A zero-width view would divide by zero; it counts as lying far from the centre.
    const float sw = (float) screenBounds.getWidth();
    // Measured in view widths, and limited to 1 below, so r is at most half of W.
    const float distance = sw > 0.0f ? std::hypot (mx - cx, my - cy) / sw : 1.0f;
    const float r = juce::jlimit (0.0f, 1.0f, distance) * W * 0.5f;

    ShineGeometry shine;
    // Adding pi turns the direction round, so the bright spot moves towards the monitor's centre.
    // A 400 by 400 view centred 200 to the right has distance 0.5 and r = 100, which puts the spot
    // at x = 100.
    shine.centre = { (float) (w / 2) + r * std::sin (angle + juce::MathConstants<float>::pi),
                     (float) (h / 2) - r * std::cos (angle + juce::MathConstants<float>::pi) };
    // The gradient ends half of W outside the view, on the side the spot is on; a spot exactly in
    // the middle takes the left.
    shine.edge = { shine.centre.x > W / 2.0f ? 1.5f * W : -0.5f * W, H / 2.0f };
    // The closer the spot is to that end, the stronger the shine: at 400 by 400 a spot at x = 0 is
    // 200 from it, giving 0.6 - 0.5 = 0.1.
    shine.alpha = juce::jlimit (0.07f, 0.6f, 0.6f - shine.centre.getDistanceFrom (shine.edge) / W);
    return shine;
}

juce::Rectangle<int> monitorAreaFor (juce::Rectangle<int> screenBounds, const juce::Displays::Display* display) noexcept
{
    // Without a display the view stands in for its monitor, so it counts as centred and the shine
    // does not shift.
    return display != nullptr ? display->userArea : screenBounds;
}

juce::Rectangle<int> monitorAreaOf (const juce::Component& c)
{
    // Component::getParentMonitorArea reads through a null display when none is connected.
    const auto screen = c.getScreenBounds();
    return monitorAreaFor (screen, juce::Desktop::getInstance().getDisplays().getDisplayForRect (screen));
}

namespace
{
juce::ColourGradient shineOf (juce::Component& c)
{
    const auto shine = computeShine (c.getLocalBounds(), c.getScreenBounds(), monitorAreaOf (c));
    const auto colour = c.findColour (StyleSheet::textColourId).interpolatedWith (juce::Colours::white, 0.5f);
    // Both ends share one colour and differ only in alpha, so the shine fades out without a tint.
    return juce::ColourGradient (colour.withAlpha ((juce::uint8) juce::roundToInt (255.0f * shine.alpha)), shine.centre,
                                 colour.withAlpha ((juce::uint8) 0), shine.edge, true);
}
}   // namespace

void paintShine (juce::Graphics& g, juce::Component* c)
{
    if (c == nullptr)
        return;
    g.setGradientFill (shineOf (*c));
    g.fillRect (c->getLocalBounds());
}

void paintShine (juce::Graphics& g, juce::Component* c, GradientImage& cache)
{
    if (c != nullptr)
        cache.fill (g, shineOf (*c), c->getWidth(), c->getHeight());
}

FadeColours computeFade (juce::Colour surface, juce::Rectangle<int> screenBounds, juce::Rectangle<int> monitorArea) noexcept
{
    const float mx = (float) (monitorArea.getX() + monitorArea.getWidth() / 2);
    // The angle in radians serves directly as a brightness. With the right edge 500 left of the
    // monitor's middle and the view's centre 500 down, a is 0.785 and the bottom gets sin (a) =
    // 0.707; a right edge beyond the middle makes a negative, which ends as black.
    const float a = std::atan2 (mx - (float) screenBounds.getRight(),
                                (float) screenBounds.getY() + (float) screenBounds.getHeight() * 0.5f);

    FadeColours fade;
    // The colour model keeps brightness inside 0..1 itself.
    fade.edge = surface.withBrightness (a);
    fade.edgeInner = fade.edge.withAlpha ((juce::uint8) 0x1a);
    fade.bottom = surface.withBrightness (std::sin (a));
    fade.bottomInner = fade.bottom.withAlpha ((juce::uint8) 0x1a);
    return fade;
}

void paintFade (juce::Graphics& g, juce::Component* c)
{
    if (c == nullptr || c->getWidth() <= 0 || c->getHeight() <= 0)
        return;

    const auto fade = computeFade (c->findColour (StyleSheet::widgetColourId), c->getScreenBounds(), monitorAreaOf (*c));
    const int w = c->getWidth(), h = c->getHeight();
    // The strips are at most 4 pixels deep and narrow with a smaller view, so none reaches outside
    // it.
    const int k = juce::jmin (w, 4), l = juce::jmin (h, 4);
    const float fw = (float) w, fh = (float) h;

    // Each strip runs from about a tenth of full opacity inside to the full colour at the rim.
    // They overlap in the corners, where the later one lies on top.
    g.setGradientFill (juce::ColourGradient (fade.edgeInner, fw - 4.0f, 0.0f, fade.edge, fw, 0.0f, false));
    g.fillRect (w - k, 0, k, h);
    g.setGradientFill (juce::ColourGradient (fade.edgeInner, 4.0f, 0.0f, fade.edge, 0.0f, 0.0f, false));
    g.fillRect (0, 0, k, h);
    g.setGradientFill (juce::ColourGradient (fade.edge, 0.0f, 0.0f, fade.edgeInner, 0.0f, 4.0f, false));
    g.fillRect (0, 0, w, l);
    g.setGradientFill (juce::ColourGradient (fade.bottomInner, 0.0f, fh - 4.0f, fade.bottom, 0.0f, fh, false));
    g.fillRect (0, h - l, w, l);
}

void paintBorder (juce::Graphics& g, juce::Component* c)
{
    if (c == nullptr || c->getWidth() < 8 || c->getHeight() < 8)
        return;

    const float w = (float) c->getWidth(), h = (float) c->getHeight();
    const auto raised = c->findColour (StyleSheet::outlineColourId);
    auto inner = raised.withMultipliedBrightness (0.5f);
    // The hue drifts with width: 750 pixels turn it by 0.05 of the colour circle.
    auto outer = raised.withRotatedHue (w / 15000.0f);

    // Children count for both hover and focus, and the two effects multiply: outer can reach 1.25
    // * 1.5 = 1.875 times its brightness.
    if (c->isMouseOver (true))
    {
        inner = inner.withMultipliedBrightness (1.2f);
        outer = outer.withMultipliedBrightness (1.25f);
    }
    if (c->hasKeyboardFocus (true))
    {
        outer = outer.withMultipliedBrightness (1.5f);
        inner = inner.withMultipliedBrightness (1.4f);
    }

    g.setGradientFill (juce::ColourGradient (inner, 0.0f, 0.0f, outer, w, 2.0f * h / 3.0f, true));
    g.drawRect (juce::Rectangle<float> (0.5f, 0.5f, w - 1.0f, h - 1.0f), 1.0f);
}

void paintHeader (juce::Graphics& g, juce::Component* c, juce::String text, juce::Rectangle<float> area)
{
    if (c == nullptr)
        return;

    // The component only supplies the colours; the band goes wherever area lies in the context's
    // coordinates.
    g.setColour (c->findColour (StyleSheet::bandColourId));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (c->findColour (StyleSheet::bandTextColourId));
    g.setFont (juce::Font (10.0f, juce::Font::italic));
    g.drawText (text.toUpperCase(), area, juce::Justification::centred, false);
}

void paintLitPanel (juce::Graphics& g, juce::Component& c, float brightness)
{
    const int w = c.getWidth(), h = c.getHeight();
    const float hueShift = (float) (w + h) / 15000.0f;

    auto base = c.findColour (StyleSheet::widgetColourId);
    // Done before the other colours are derived, so a disabled panel is paler throughout.
    if (! c.isEnabled())
        base = base.withMultipliedSaturation (0.5f);
    const auto c1 = base.withRotatedHue (hueShift);
    auto c2 = base.withMultipliedSaturation (0.5f).withMultipliedBrightness (1.5f);
    auto c3 = c2.withRotatedHue (hueShift);
    if (c.isMouseOverOrDragging (true))
    {
        // c1 and c3 were derived earlier, so hovering brightens only the starting colour of each
        // gradient.
        base = base.withMultipliedBrightness (1.3f);
        c2 = c2.withMultipliedBrightness (1.3f);
    }
    if (brightness != 1.0f)
    {
        base = base.withMultipliedBrightness (brightness);
        c2 = c2.withMultipliedBrightness (brightness);
        c3 = c3.withMultipliedBrightness (brightness);
    }

    // The light falls from the middle of the top of the screen the panel is on.
    const auto m = monitorAreaOf (c);
    const auto s = c.getScreenBounds();
    // Zero means the light is straight above, positive that it is to the right. The end point lies
    // one panel height from the top-left corner towards the light: 300 right and 300 up gives pi /
    // 4 and (0.71 h, -0.71 h).
    const float a = std::atan2 ((float) (m.getX() + m.getWidth() / 2 - (s.getX() + s.getWidth() / 2)),
                                (float) (s.getY() + s.getHeight() / 2 - m.getY()));
    const juce::Point<float> p2 ((float) h * std::sin (a), -(float) h * std::cos (a));

    g.setGradientFill (juce::ColourGradient (base, 0.0f, 0.0f, c1, p2.x, p2.y, false));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);
    // The paler outline follows the fill, which would otherwise cover it.
    g.setGradientFill (juce::ColourGradient (c2, 0.0f, 0.0f, c3, p2.x, p2.y, false));
    g.drawRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 4.0f, 1.0f);
}
