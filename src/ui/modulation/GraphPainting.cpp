/*
 * Fits a value curve into a component and paints it with a shaded area down to a base line.
 * paintAsGraph measures the curve, gets the scale from fitGraphTransform, moves its own copy of
 * the path into pixels and then layers background, area and stroke. The same transform places the
 * base point, so curve, area and the caller's later marks share one coordinate system.
 */
#include "ui/modulation/GraphPainting.h"
#include "ui/style/StyleSheet.h"

#include <cmath>

bool hasDrawableSegment (const juce::Path& path)
{
    juce::Path::Iterator it (path);
    while (it.next())
        if (it.elementType != juce::Path::Iterator::startNewSubPath && it.elementType != juce::Path::Iterator::closePath)
            return true;
    return false;
}

namespace
{
/** The area between the first sub-path of a fitted curve and the base line at height b. */
juce::Path areaUnder (const juce::Path& curve, float b)
{
    const auto bounds = curve.getBounds();
    juce::Path area;
    area.startNewSubPath (bounds.getX(), b);

    juce::Path::Iterator it (curve);
    bool started = false;
    while (it.next())
    {
        using It = juce::Path::Iterator;
        if (it.elementType == It::startNewSubPath)
        {
            // Only the first sub-path bounds the area; this also leaves out the two empty starts
            // that paintAsGraph appends.
            if (started)
                break;
            started = true;
            area.lineTo (it.x1, it.y1);
        }
        else if (it.elementType == It::lineTo)
            area.lineTo (it.x1, it.y1);
        else if (it.elementType == It::quadraticTo)
            area.quadraticTo (it.x1, it.y1, it.x2, it.y2);
        else if (it.elementType == It::cubicTo)
            area.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3);
    }
    area.lineTo (bounds.getRight(), b);
    return area;
}
}   // namespace

juce::AffineTransform fitGraphTransform (juce::Rectangle<float> curveBounds, juce::Range<float> range, float w, float h) noexcept
{
    // The range joins the bounds as paintAsGraph's empty sub-path starts at x = 0 do.
    // Rectangle::getUnion ignores empty rectangles, and the range is a zero-width one.
    const auto bounds = juce::Rectangle<float>::leftTopRightBottom (juce::jmin (curveBounds.getX(), 0.0f),
                                                                    juce::jmin (curveBounds.getY(), range.getStart()),
                                                                    juce::jmax (curveBounds.getRight(), 0.0f),
                                                                    juce::jmax (curveBounds.getBottom(), range.getEnd()));
    // A side without extent gets scale 0 instead of a division by zero. For x and y bounds of 0..1
    // in a 108 x 116 view both scales are 100, so the point (0.5, 0.2) lands at (54, 28).
    const float sx = bounds.getWidth() > 0.0f ? (w - 8.0f) / bounds.getWidth() : 0.0f;
    const float sy = bounds.getHeight() > 0.0f ? (h - 16.0f) / bounds.getHeight() : 0.0f;
    return juce::AffineTransform (sx, 0.0f, 4.0f - bounds.getX() * sx, 0.0f, sy, 8.0f - bounds.getY() * sy);
}

juce::AffineTransform paintAsGraph (juce::Graphics& g, juce::Component* c, juce::Path path, juce::Range<float> range,
                                    float baseX, float baseY)
{
    if (c == nullptr)
        return {};
    const float w = (float) c->getWidth(), h = (float) c->getHeight();
    // Measured before the empty starts are added: they lie at x = 0 and would give a vertical line
    // at x = 5 a width, letting it past the check below.
    const auto curveBounds = path.getBounds();
    if (w < 20.0f || curveBounds.getWidth() == 0.0f)
        return {};

    g.setColour (c->findColour (StyleSheet::shadowColourId));
    g.fillRect (0.0f, 0.0f, w, h);

    // Empty sub-path starts widen the bounds to the whole range, so a small curve keeps its scale.
    path.startNewSubPath (0.0f, range.getStart());
    path.startNewSubPath (0.0f, range.getEnd());
    const auto transform = fitGraphTransform (curveBounds, range, w, h);
    path.applyTransform (transform);

    float bx = baseX, by = baseY;
    transform.transformPoint (bx, by);
    // Limiting the base line to the view also keeps the gradient position b / h within 0..1.
    const float b = juce::jlimit (0.0f, h, by);

    const auto background = c->findColour (StyleSheet::shadowColourId);
    // Half the brightness scale away from the background, wrapping round, so the curve stands out
    // on dark and light alike: 0.2 becomes 0.7 and 0.8 becomes 0.3.
    const auto curveColour = background.withBrightness (std::fmod (background.getBrightness() + 0.5f, 1.0f));

    // The background is already painted here, and the caller still gets the real transform for its
    // own marks.
    if (g.getClipBounds().isEmpty() || ! hasDrawableSegment (path))
        return transform;

    const auto area = areaUnder (path, b);
    const auto areaColour = curveColour.withAlpha ((juce::uint8) 0xA8).withRotatedHue (0.1f);
    // The fill has the same colour at the top and bottom edges and fades to transparent at the
    // base line, so it grows stronger the further the curve departs from it.
    juce::ColourGradient areaFill (areaColour, 0.0f, 0.0f, areaColour, 0.0f, h, false);
    areaFill.addColour (h > 0.0f ? b / h : 0.0, curveColour.withAlpha ((juce::uint8) 0));
    g.setGradientFill (areaFill);
    g.fillPath (area);

    // The light runs from the view's centre to its top left corner. The stroke comes after the
    // area so that the line stays on top.
    juce::ColourGradient light (curveColour, w * 0.5f, h * 0.5f, curveColour.withRotatedHue (0.2f).withAlpha ((juce::uint8) 0x33), 0.0f, 0.0f, true);
    light.addColour (0.7, curveColour.withAlpha ((juce::uint8) 0xCC));
    g.setGradientFill (light);
    g.strokePath (path, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    return transform;
}
