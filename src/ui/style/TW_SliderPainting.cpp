/*
 * Draws TW_Slider as a switch, knob, flat bar or fader. paint first settles the colours, since the
 * drawing methods read them from members: rebuildLayers recolours the knob artwork when the accent
 * changes, and deriveColours sets the tones for the current pass. A knob has four layers that
 * paintKnob renders into images again when they are marked dirty. Layer 0 supplies the outline
 * that clips the value arcs, which are drawn afresh in each pass, and the images of layers 1 to 3
 * go on top.
 */
#include "parameters/ParameterReferencer.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/TW_Slider.h"

#include "VarnockResources.h"
#include <cmath>

namespace
{
// Angles run clockwise from twelve o'clock: value 0 points to 225 degrees, 0.5 straight up (360)
// and 1 to 495, which is 135.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
constexpr float travel = juce::MathConstants<float>::pi * 1.5f;

juce::String layerSource (int layer)
{
    switch (layer)
    {
        case 0: return juce::String::fromUTF8 (VarnockResources::knob_track_svg, VarnockResources::knob_track_svgSize);
        case 1: return juce::String::fromUTF8 (VarnockResources::knob_body_svg, VarnockResources::knob_body_svgSize);
        case 2: return juce::String::fromUTF8 (VarnockResources::knob_ring_svg, VarnockResources::knob_ring_svgSize);
        default: return juce::String::fromUTF8 (VarnockResources::knob_glow_svg, VarnockResources::knob_glow_svgSize);
    }
}

/** The drawing's canvas: rotations turn about its centre, so the pointer turns about the knob's. */
juce::Rectangle<float> canvasOf (int layer)
{
    return layer == 0 ? juce::Rectangle<float> (161.0f, 160.0f) : juce::Rectangle<float> (133.0f, 133.0f);
}

// Gives six upper-case digits without alpha, such as #FF8000. The search in rebuildLayers is
// case-sensitive, so artwork must write its greys in this form to be recoloured.
juce::String hexOf (juce::Colour c)
{
    return "#" + c.toDisplayString (false);
}
}   // namespace

// A fully transparent parameter colour counts as none and yields to the look's own. Hovering and
// arming are left to deriveColours, so they do not alter this result and do not trigger a rebuild
// of the artwork.
juce::Colour TW_Slider::accentFor (const ParameterValueObject& vo) const
{
    auto accent = vo.colour.getAlpha() > 0 ? vo.colour.withAlpha ((juce::uint8) 0xFF) : findColour (10000);
    accent = accent.withBrightness (0.75f);
    if (! isEnabled())
        accent = accent.withMultipliedSaturation (0.5f);
    return accent;
}

void TW_Slider::rebuildLayers (juce::Colour accent)
{
    // The drawings' grey levels become shades of the accent, so one artwork serves every colour.
    for (int i = 0; i < (int) layers.size(); ++i)
    {
        auto& layer = layers[(size_t) i];
        auto text = layerSource (i);
        for (int level = 0; level <= 256; ++level)
        {
            // A replaced grey is not changed again by a later step: a coloured accent turns it
            // into something that is no grey, and a grey accent returns the same grey.
            const auto brightness = (float) level / 256.0f;
            text = text.replace (hexOf (juce::Colours::white.withBrightness (brightness)), hexOf (accent.withBrightness (brightness)));
        }
        // The hex search misses the colour's name. This replaces the word wherever it occurs in
        // the text, so ids in the artwork must not contain it.
        text = text.replace ("white", hexOf (accent.withBrightness (1.0f)));
        layer.svgText = text;
        // Cleared first, so text that cannot be parsed leaves null, which paint_render_layer
        // skips, and not a drawing in the old colour.
        layer.drawable.reset();
        if (text.isNotEmpty())
            if (auto xml = juce::XmlDocument::parse (text))
                layer.drawable = juce::Drawable::createFromSVG (*xml);
        if (layer.drawable != nullptr)
            layer.drawable->replaceColour (juce::Colours::white, findColour (10000).withBrightness (1.0f));
        layer.dirty = true;
    }
    // Remembered for the test in paint: while the accent stays equal, the costly replacing and
    // parsing is not repeated.
    accentColour = accent;
    layersBuilt = true;
}

void TW_Slider::deriveColours (juce::Colour accent, bool hovering)
{
    fillColour = accent.withMultipliedBrightness (0.5f);
    shadeColour = accent.withMultipliedBrightness (0.25f);
    paintAccent = accent;
    if (hovering)
    {
        fillColour = fillColour.withMultipliedBrightness (1.3f);
        shadeColour = shadeColour.withMultipliedBrightness (1.3f);
        paintAccent = paintAccent.withMultipliedBrightness (1.3f);
    }
    // Mixed in after the hover step, so hovering brightens the parameter's colour but not the
    // tint. An armed parameter goes 30 per cent towards green, or towards orange once it holds
    // messages.
    if (auto* p = getParam(); p != nullptr && p->armed.load())
    {
        const auto tint = p->getNumMessages() > 0 ? juce::Colours::orange : juce::Colours::green;
        fillColour = fillColour.interpolatedWith (tint, 0.3f);
        shadeColour = shadeColour.interpolatedWith (tint, 0.3f);
        paintAccent = paintAccent.interpolatedWith (tint, 0.3f);
    }
}

void TW_Slider::paint (juce::Graphics& g)
{
    auto* p = getParam();
    if (p == nullptr)
    {
        g.fillAll (findColour (10034).withAlpha ((juce::uint8) 0xBF));
        return;
    }
    refreshColors();
    copyAllExplicitColoursTo (label);
    const auto w = getWidth(), h = getHeight();
    if (w < 5 || h < 5)
        return;

    auto* vo = p->getValueObject();
    // The drawing methods called further down dereference the value object without a check, so
    // this exit must stay ahead of them.
    if (vo == nullptr)
    {
        paintPlate (g, findColour (10034).withAlpha ((juce::uint8) 0x80), getLocalBounds().toFloat().reduced (2.0f));
        return;
    }

    // The button test keeps the highlight during a drag that has left the control.
    const bool hovering = (isMouseOver (true) || isMouseButtonDown()) && isEnabled();
    const auto accent = accentFor (*vo);
    if (! layersBuilt || accent != accentColour)
        rebuildLayers (accent);
    deriveColours (accent, hovering);

    // A switch parameter is drawn as a switch whatever the style says.
    if (isSwitch())
        paintSwitch (g);
    else if (style == 7)
    {
        // The limits differ: 80 by 40 is already a horizontal bar, while 40 by 80 is still a knob
        // and turns into a vertical bar at a height of 81.
        if (w >= 2 * h && ! forceKnob)
            paint_bar_horizontal (g);
        else if (h > 2 * w && ! forceKnob)
            paint_bar_vertical (g);
        else
            paintKnob (g);
    }
    else
        paintFader (g);
}

void TW_Slider::paintPlate (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> area)
{
    g.setColour (colour);
    g.fillRect (area);
}

void TW_Slider::paintSwitch (juce::Graphics& g)
{
    auto* p = getParam();
    const auto w = getWidth(), h = getHeight();
    // The switch writes its name itself, so the caption would show it twice.
    label.setVisible (false);
    int top = 2, height = h;
    // At a height of 40 the name takes the top, and the icon gets 24 pixels from y = 14, ending 2
    // above the bottom. At 20 there is no name and the icon spans 2 to 18.
    if (h >= 25)
    {
        g.setFont (10.0f);
        g.setColour (findColour (10006).withMultipliedAlpha (0.7f));
        g.drawText (getName(), 0, 0, w, 10, juce::Justification::centred, true);
        top = juce::jmin (h, 12) + 2;
        height = h - juce::jmin (h, 12);
    }
    const auto* vo = p->getValueObject();
    // An exact comparison: anything but 1 shows the plain icon. The placement may shrink an icon
    // but not enlarge it.
    auto icon = p->getValue() == 1.0f ? vo->getOnIcon() : vo->getIcon();
    if (icon != nullptr)
        icon->drawWithin (g, juce::Rectangle<int> (2, top, juce::jmax (w - 4, 0), juce::jmax (height - 4, 0)).toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}

float TW_Slider::screenX() const
{
    return (float) localPointToGlobal (juce::Point<int>()).x;
}

void TW_Slider::paintKnob (juce::Graphics& g)
{
    auto* p = getParam();
    auto& vo = *p->getValueObject();
    const auto w = getWidth(), h = getHeight();
    if (w < 26 || h < 26)
        return;

    const auto v = p->getValue();
    // NaN differs from every angle, itself included, so it would mark the layers dirty in each
    // pass and spoil the geometry.
    if (std::isnan (v))
        return;
    const auto m = juce::jlimit (0.0f, 1.0f, v + vo.modOffset.load());

    const auto angle = startAngle + v * travel;
    if (angle != lastAngle)
    {
        lastAngle = angle;
        // The body and the glow turn with the value; the ring does not and keeps its image.
        layers[1].dirty = layers[3].dirty = true;
    }
    // The ring is turned towards the top centre of the monitor, so a sideways move on the screen
    // makes its image stale.
    if (const auto x = screenX(); x != lastScreenX)
    {
        lastScreenX = x;
        layers[2].dirty = true;
    }

    const auto arcColour = paintAccent.withBrightness (0.35f + 0.65f * v);
    // Leaves 4 pixels above the square and at least 9 below: a 60 by 60 control gets s = min (52,
    // 47) = 47.
    const auto s = (float) juce::jmin (w - 8, h - 13);
    if (s < 10.0f)
        return;
    const juce::Rectangle<float> square ((float) (w / 2) - s / 2.0f, 4.0f, s, s);

    // Must come before the arcs, since rendering layer 0 is what fills in the outline they are
    // clipped to.
    if (layers[0].dirty)
        paint_render_layer (0, square, angle, juce::Colours::transparentBlack);
    layers[0].dirty = false;
    if (layers[0].drawable != nullptr && ! layers[0].outline.isEmpty())
    {
        // Limits the clip to this block; without it the layer images drawn afterwards would be cut
        // to the outline too.
        juce::Graphics::ScopedSaveState saved (g);
        auto clip = layers[0].outline;
        clip.applyTransform (clip.getTransformToScaleToFit (square, true, juce::Justification::centredTop));
        g.reduceClipRegion (clip);
        if (! g.isClipEmpty())
        {
            g.fillAll (findColour (10034));
            juce::Path arc;
            // The 0.8 leaves a ring as wide as a fifth of the radius. A value of 0.25 fills it
            // from 225 to 292.5 degrees.
            arc.addPieSegment (square, startAngle, angle, 0.8f);
            g.setColour (vo.modSuspended.load() ? juce::Colours::red.withAlpha ((juce::uint8) 0x80) : arcColour);
            g.fillPath (arc);

            const auto& props = vo.getActiveProps();
            // A narrowed range is tinted over the value arc: ends at 0.25 and 0.75 of the scale
            // cover the middle 135 degrees.
            if (props.currentRange.start != props.fullRange.start || props.currentRange.end != props.fullRange.end)
            {
                const auto a = p->convertTo0to1 (props.currentRange.start), b = p->convertTo0to1 (props.currentRange.end);
                juce::Path range;
                range.addPieSegment (square, startAngle + a * travel, startAngle + b * travel, 0.8f);
                g.setColour (juce::Colours::yellow.withAlpha ((juce::uint8) 0x4C));
                g.fillPath (range);
            }

            // Compares the limited sum, so a knob at 1 with a positive offset shows no modulation
            // arc.
            if (m != v)
            {
                const auto modAngle = startAngle + m * travel;
                juce::Path mod;
                // The offset may be negative, so the two angles are put in ascending order first.
                mod.addPieSegment (square, juce::jmin (angle, modAngle), juce::jmax (angle, modAngle), 0.6f);
                const auto modColour = vo.modColour.load();
                g.setColour (modColour.withAlpha ((juce::uint8) 0x80));
                g.fillPath (mod);
                g.setColour (modColour.withAlpha ((juce::uint8) 0xFF));
                g.strokePath (mod, juce::PathStrokeType (1.0f));
            }
        }
    }

    // drawImageAt uses the context's current opacity, so it is set to full for the cached images.
    g.setOpacity (1.0f);
    // With s = 48 the layers get a radius of 18, inside the value ring, which begins at 19.2. The
    // modulation arc reaches in to 14.4 and so runs beneath them.
    const auto inner = square.reduced (s / 8.0f);
    for (int i = 1; i < 4; ++i)
    {
        auto& layer = layers[(size_t) i];
        if (layer.dirty)
            paint_render_layer (i, inner, angle, juce::Colours::transparentBlack);
        layer.dirty = false;
        g.drawImageAt (layer.image, 0, 0);
    }
}

// Draws in the control's own coordinates, which is why paintKnob can place the image at 0, 0. The
// dirty flag is left to the caller. The colour matters to layer 1 alone, as a disc behind the
// body, and a transparent one draws none.
void TW_Slider::paint_render_layer (int index, juce::Rectangle<float> area, float angle, juce::Colour colour)
{
    auto& layer = layers[(size_t) index];
    if (layer.drawable == nullptr)
        return;
    if (layer.image.getWidth() != getWidth() || layer.image.getHeight() != getHeight())
        layer.image = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    else
        layer.image.clear (layer.image.getBounds());

    juce::Graphics g (layer.image);
    auto& drawable = *layer.drawable;
    const auto bounds = canvasOf (index);
    // Turns about the canvas centre first and fits the result into the area afterwards; in the
    // reverse order the pivot would no longer be the knob's centre.
    const auto placed = [&] (float rotation) {
        return juce::AffineTransform::rotation (rotation, bounds.getCentreX(), bounds.getCentreY())
            .followedBy (juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (bounds, area));
    };

    switch (index)
    {
        case 0:
            // Kept in the drawing's own coordinates; paintKnob scales a copy to its square.
            layer.outline = drawable.getOutlineAsPath();
            drawable.draw (g, 1.0f, layer.outline.getTransformToScaleToFit (area, true, juce::Justification::centredTop));
            break;
        case 1:
            if (colour.getAlpha() > 0)
            {
                g.setColour (colour);
                g.fillEllipse (area.reduced (10.0f));
            }
            drawable.draw (g, 1.0f, placed (angle));
            break;
        case 2:
        {
            const auto monitor = monitorAreaOf (*this);
            const auto centre = localPointToGlobal (juce::Point<int> (getWidth() / 2, getHeight() / 2));
            // The clockwise angle from straight up to the monitor's top centre. On a 1920 wide
            // monitor at 0, 0, a knob centred at 480, 480 gives atan2 (480, 480), 45 degrees to
            // the right.
            const auto phi = std::atan2 ((float) (monitor.getCentreX() - centre.x), (float) (centre.y - monitor.getY()));
            drawable.draw (g, 1.0f, placed (phi));
            break;
        }
        default:
            // Stretches the canvas corner to corner, then turns about the area's centre. As canvas
            // and area are both square, the glow lines up with the body.
            drawable.draw (g, 1.0f, juce::AffineTransform::fromTargetPoints (bounds.getTopLeft(), area.getTopLeft(), bounds.getTopRight(), area.getTopRight(), bounds.getBottomLeft(), area.getBottomLeft()).rotated (angle, area.getCentreX(), area.getCentreY()));
            break;
    }
}

void TW_Slider::paint_bar_horizontal (juce::Graphics& g)
{
    paintBar (g, (float) getWidth(), (float) getHeight());
}

void TW_Slider::paint_bar_vertical (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState saved (g);
    // Maps a distance x along the bar to height - x, so the value grows upwards: in a bar 100
    // high, 25 lands at y = 75.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (0.0f, (float) getHeight()));
    paintBar (g, (float) getHeight(), (float) getWidth());
}

void TW_Slider::paintBar (juce::Graphics& g, float length, float thickness)
{
    auto* p = getParam();
    const auto& vo = *p->getValueObject();
    const auto v = p->getValue();
    if (std::isnan (v))
        return;

    g.setColour (findColour (10034));
    g.fillRect (0.5f, 0.5f, juce::jmax (length - 1.0f, 0.0f), juce::jmax (thickness - 1.0f, 0.0f));
    // A length of 101 at 0.5 gives 49 pixels. Near 0 the width would turn negative, hence the
    // limit.
    const juce::Rectangle<float> value (0.5f, 0.5f, juce::jmax ((length - 1.0f) * v - 1.0f, 0.0f), thickness - 1.0f);
    g.setColour (fillColour.withMultipliedBrightness (0.9f));
    g.fillRect (value);

    const auto d = vo.modOffset.load();
    // Suspended modulation takes precedence: the value turns red and the offset is not drawn.
    if (vo.modSuspended.load())
    {
        g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 0x80));
        g.fillRect (value);
    }
    else if (d != 0.0f)
    {
        const auto x0 = v * length, x1 = juce::jlimit (0.0f, 1.0f, v + d) * length;
        const auto modColour = vo.modColour.load();
        // The gradient ends at the unlimited sum while the area stops at the bar's end. With 0.8 +
        // 0.4 on a length of 100, the area covers 80 to 100 and the fade would reach full strength
        // at 120.
        g.setGradientFill (juce::ColourGradient (modColour.withAlpha ((juce::uint8) 0), x0, 0.0f, modColour.withAlpha ((juce::uint8) 0x54), (v + d) * length, 0.0f, false));
        const auto area = juce::Rectangle<float>::leftTopRightBottom (juce::jmin (x0, x1), 0.0f, juce::jmax (x0, x1), thickness);
        g.fillRect (area);
        g.drawRect (area, 2.0f);
    }

    g.setColour (findColour (10034).withAlpha ((juce::uint8) 0x54));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, length, thickness), 3.0f);
}

void TW_Slider::paintFader (juce::Graphics& g)
{
    auto* p = getParam();
    const auto& vo = *p->getValueObject();
    auto v = p->getValue();
    if (p->isOrientationInverted())
        v = 1.0f - v;
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto d = vo.modOffset.load();
    const auto back = findColour (10034);

    if (h >= w)
    {
        const auto labelHeight = (float) label.getHeight();
        const auto t = (h - 4.0f) - labelHeight;
        if (h < 28.0f || t < 20.0f)
            return;
        const auto top = labelHeight + 2.0f;
        const juce::Rectangle<float> groove ((float) (getWidth() / 2) - 3.0f, top, 6.0f, t);
        g.setColour (back.withAlpha ((juce::uint8) 0xA8));
        g.fillRoundedRectangle (groove, 3.0f);
        const auto b = (float) juce::jmax (back.getRed(), back.getGreen(), back.getBlue()) / 255.0f;
        // Wraps round instead of stopping at 1, so the edge stands out from a bright background
        // too: 0.8 + 0.3 becomes 0.1.
        const auto wrap = [] (float x) { return x - std::floor (x); };
        g.setGradientFill (juce::ColourGradient (back.withBrightness (wrap (b + 0.3f)), 0.0f, top, back.withBrightness (wrap (b + 0.5f)), 0.0f, top + t, false));
        g.drawRoundedRectangle (groove, 3.0f, 1.3f);

        const auto k = (float) juce::jmax (10, getHeight() / 20);
        // Keeps the whole thumb between caption and bottom edge. With a height of 100 and a
        // caption of 16, k is 10 and y stays within 22 to 94; a value of 0.5 gives 58.
        const auto y = juce::jlimit (labelHeight + k / 2.0f + 1.0f, h - k / 2.0f - 1.0f, top + (1.0f - v) * t);
        if (d != 0.0f)
        {
            const auto ym = top + (1.0f - juce::jlimit (0.0f, 1.0f, v + d)) * t;
            const auto area = juce::Rectangle<float>::leftTopRightBottom ((float) (getWidth() / 2) - 2.0f, juce::jmin (y, ym), (float) (getWidth() / 2) + 2.0f, juce::jmax (y, ym));
            const auto modColour = vo.modColour.load();
            g.setGradientFill (juce::ColourGradient (modColour.withAlpha ((juce::uint8) 0), 0.0f, y, modColour.withAlpha ((juce::uint8) 0x80), 0.0f, ym, false));
            g.fillRect (area);
            g.drawRect (area, 2.0f);
        }
        const juce::Rectangle<float> thumb (0.0f, y - k / 2.0f, w - 2.0f, k);
        const auto corner = juce::jmin (h / 3.0f, k / 2.0f);
        juce::ColourGradient fill (shadeColour.withAlpha ((juce::uint8) 0xE6), 0.0f, y + 0.1f * k, findColour (10000).withAlpha ((juce::uint8) 0x99), 0.0f, y + 0.8f * k, false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (thumb, corner);
        // Removes the colours but keeps the end points, so the outline's gradient runs along the
        // same line as the fill's.
        fill.clearColours();
        fill.addColour (0.0, findColour (10020).withMultipliedBrightness (1.25f));
        fill.addColour (1.0, findColour (10000).withAlpha ((juce::uint8) 0x99));
        g.setGradientFill (fill);
        g.drawRoundedRectangle (thumb, corner, 1.25f);
        return;
    }

    const auto half = (float) (getHeight() / 2);
    const auto gradient = [&] (juce::Colour a, juce::Colour b) { return juce::ColourGradient (a, 0.0f, half - 5.0f, b, 0.0f, half + 5.0f, false); };
    const juce::Rectangle<float> track (2.0f, half - 5.0f, w - 4.0f, 10.0f);
    g.setColour (back.withAlpha ((juce::uint8) 0xBF));
    g.fillRoundedRectangle (track, 5.0f);
    g.setGradientFill (gradient (findColour (10000), findColour (10001)));
    g.drawRoundedRectangle (track, 5.0f, 1.0f);
    // The thumb is 12 wide and stays inside the control. At a width of 100, 0.5 gives x = 44, 1
    // gives 88, and below 0.06 it rests at 0.
    const auto x = v * w < 6.0f ? 0.0f : juce::jmin (w - 6.0f, v * w) - 6.0f;
    const juce::Rectangle<float> thumb (x, 1.0f, 12.0f, h - 2.0f);
    g.setColour (findColour (10000));
    g.fillRoundedRectangle (thumb, 5.0f);
    g.setGradientFill (gradient (findColour (10020), findColour (10034)));
    g.drawRoundedRectangle (thumb, 5.0f, 1.0f);
    // The same two colours in reverse order, one pixel further in, give the thumb a bevelled edge.
    g.setGradientFill (gradient (findColour (10034), findColour (10020)));
    g.drawRoundedRectangle ({ x + 1.0f, 2.0f, 10.0f, h - 4.0f }, 4.0f, 1.0f);
}
