/*
 * Draws a click control and writes 0 or 1 to its parameter. A press opens a host gesture and sets
 * the value; the release drops a momentary parameter back to 0 and closes the gesture, with
 * gestureOpen telling the destructor whether one is still pending. News comes back two ways: the
 * ParameterChangeLink only repaints, while a change message runs refreshUI, which re-reads the
 * glow and button colours that paint then uses. The parameter is held weakly, so the mouse
 * handlers, refreshUI and paint test it for null first.
 */
#include "ui/style/TW_Button.h"
#include "framework/MySharedData.h"
#include "parameters/ParameterReferencer.h"

namespace
{
// HSB brightness from 0 to 1: the largest channel alone decides, so pure red (255, 0, 0) gives
// 1.0.
float brightnessOf (juce::Colour c)
{
    return (float) juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) / 255.0f;
}

float saturationOf (juce::Colour c)
{
    const auto top = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    const auto bottom = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
    // The spread of the channels over the largest one: (200, 100, 100) gives 0.5. Black would
    // divide by zero and counts as unsaturated.
    return top == 0 ? 0.0f : (float) (top - bottom) / (float) top;
}

// Keeps hue, HSL saturation and alpha. Lightness 1 gives white and 0 gives black, whatever the
// hue.
juce::Colour withLightness (juce::Colour c, float lightness)
{
    return juce::Colour::fromHSL (c.getHue(), c.getSaturationHSL(), lightness, c.getFloatAlpha());
}
}   // namespace

TW_Button::TW_Button (MidiParam* p)
{
    jassert (p != nullptr);
    setTooltip (p->getName (10));
    glow.setGlowProperties (2.0f, juce::Colours::white);
    param = p;
    if (p->getValueObject() != nullptr)
        setName (p->getName (10));
    paramAttachment = std::make_unique<ParameterChangeLink> (*p, [this] { repaint(); });
    setRepaintsOnMouseActivity (true);
    p->addChangeListener (this);
    // Needs param, set above; gives the first paint its colours without waiting for a change
    // message.
    refreshUI();
}

TW_Button::~TW_Button()
{
    endOpenGesture();
    if (auto* p = param.get())
        p->removeChangeListener (this);
}

void TW_Button::endOpenGesture()
{
    // A button destroyed while held must not leave the host's gesture open.
    if (gestureOpen)
        if (auto* p = param.get())
            p->endGesture();
    gestureOpen = false;
}

MidiParam* TW_Button::getMidiParam()
{
    if (param == nullptr)
    {
        // From here on the weak reference points at the placeholder, so later calls return the
        // same object.
        placeholder = std::make_unique<MidiParam> ("button", juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f));
        param = placeholder.get();
    }
    return param.get();
}

void TW_Button::setConnectedEdges (int flags)
{
    if (flags != connectedEdges)
    {
        connectedEdges = flags;
        repaint();
    }
    // Written even when the flags are unchanged: connectedEdges starts at 12 without this
    // property, so a first call with 12 must still set it.
    getProperties().set ("square", flags != 0);
}

void TW_Button::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUI();
}

void TW_Button::refreshUI()
{
    auto* p = param.get();
    if (p == nullptr || p->getValueObject() == nullptr)
        return;
    auto& vo = *p->getValueObject();

    float modulation = 0.0f;
    for (auto depth : vo.mod_scalars)
        modulation += depth;
    // Armed outranks modulation: orange once the parameter has messages, green while it has none.
    if (p->armed.load())
        glow.setGlowProperties (3.0f, p->getNumMessages() > 0 ? juce::Colours::orange : juce::Colours::green);
    else if (modulation != 0.0f)
        glow.setGlowProperties (3.0f, findColour (10002).interpolatedWith (juce::Colours::blue, 0.5f));
    else
        glow.setGlowProperties (0.0f, juce::Colours::blue);
    // A null effect takes the glow away altogether, so an idle button is drawn without the
    // effect's extra pass.
    setComponentEffect (p->armed.load() || modulation != 0.0f ? &glow : nullptr);

    const auto pc = vo.colour.withAlpha (1.0f);
    const auto b = brightnessOf (pc);
    // Held between 0.1 and 0.66, so black still shows and bright colours do not glare. Pure red
    // gives 0.66 when on and 0.33 when off.
    const auto b2 = b < 0.1f ? 0.1f : juce::jmin (b, 0.66f);
    setColour (juce::TextButton::buttonOnColourId, pc.withBrightness (b2));
    setColour (juce::TextButton::buttonColourId, pc.withBrightness (b2 * 0.5f));

    if (linkTarget != nullptr)
        setName (p->getName (10));
    repaint();
}

void TW_Button::mouseDown (const juce::MouseEvent& e)
{
    auto* p = param.get();
    if (! isEnabled() || p == nullptr || p->getValueObject() == nullptr)
        return;
    if (p->displayMenuIfAppropriate (this, e.mods))
        return;

    sharedData->lastTouchedParam = p;
    const auto n = p->getValue();
    // A momentary parameter at rest goes to 1. Otherwise the press toggles: 0 becomes 1, anything
    // else becomes 0.
    const bool momentary = p->triggerMode.load() == 2 && p->getValueObject()->value.load() == 0.0f;
    p->startGesture();
    gestureOpen = true;
    p->updateValue (momentary || n == 0.0f ? 1.0f : 0.0f, true, 0.0);

    if (onClick)
        onClick();
    repaint();
}

void TW_Button::mouseUp (const juce::MouseEvent& e)
{
    auto* p = param.get();
    if (p == nullptr)
        return;
    if (p->displayMenuIfAppropriate (this, e.mods))
        return;

    // Both are watched because the listeners called below may delete either one; after that,
    // members may be touched only if self is still set.
    const juce::Component::SafePointer<TW_Button> self (this);
    const juce::WeakReference<MidiParam> held (p);
    if (p->triggerMode.load() == 2 && p->getValueObject()->value.load() != 0.0f)
    {
        // A tap, or a click on a busy window, is let go before the message thread has handed
        // the press on: its listeners hear the press now, then its release, instead of one
        // unchanged 0. What they do may take this button away, or the parameter.
        p->handOnPendingChange();
        if ((p = held.get()) == nullptr)
            return;
        p->updateValue (0.0f, true, 0.0);
    }
    // Cleared before endGesture, so that if that call deletes the button, its destructor does not
    // end the gesture a second time.
    if (self != nullptr)
        gestureOpen = false;
    p->endGesture();
    if (self != nullptr)
        repaint();
}

void TW_Button::paint (juce::Graphics& g)
{
    auto* p = param.get();
    if (p == nullptr || p->getValueObject() == nullptr)
        return;
    const auto v = p->getValueObject()->value.load();
    const auto w = getWidth(), h = getHeight();
    if (w < 10 || h < 10)
        return;

    auto bg = findColour (v <= 0.0f ? juce::TextButton::buttonColourId : juce::TextButton::buttonOnColourId);
    if (getProperties().contains ("alwaysOn"))
        bg = findColour (juce::TextButton::buttonOnColourId);
    if (isMouseOverOrDragging (true) || isMouseButtonDown())
        bg = bg.withMultipliedBrightness (1.1f);
    // Disabled: a third of the saturation and alpha (255 becomes 84), and two thirds of the
    // brightness.
    if (! isEnabled())
        bg = bg.withMultipliedSaturation (0.33f)
                 .withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (bg.getAlpha() * 0.33f)))
                 .withMultipliedBrightness (0.66f);
    // The hue drifts with the place in the parent: x + y = 1500 turns it by a tenth of the colour
    // circle.
    bg = bg.withRotatedHue ((float) (getX() + getY()) / 15000.0f);

    // Radial, centred on the top edge with a radius of 1.33 times the height, so the fill thins
    // out towards the bottom and the far sides.
    juce::ColourGradient gradient (bg, (float) (w / 2), 0.0f, bg.withAlpha ((juce::uint8) 0x40), (float) (w / 2), 1.33f * (float) h, true);
    const bool square = (bool) getProperties()["square"];
    const juce::Rectangle<float> shape (1.0f, 1.0f, (float) (w - 2), (float) (h - 2));
    // Integer division: a height of 30 gives a radius of 8, the minimum height of 10 gives 1.
    const auto corner = (float) (h / 3 - 2);
    g.setGradientFill (gradient);
    if (square)
        g.fillRect (shape);
    else
        g.fillRoundedRectangle (shape, corner);
    // Only the colour stops are replaced; the outline keeps the centre and radius of the fill.
    gradient.clearColours();
    gradient.addColour (0.0, bg);
    gradient.addColour (1.0, bg.withMultipliedBrightness (0.3f));
    g.setGradientFill (gradient);
    if (square)
        g.drawRect (shape, 1.0f);
    else
        g.drawRoundedRectangle (shape, corner, 1.0f);

    drawContent (g, v);
}

// Relies on paint having checked that the parameter and its value object exist.
void TW_Button::drawContent (juce::Graphics& g, float v)
{
    auto* p = param.get();
    auto& vo = *p->getValueObject();
    const auto w = getWidth(), h = getHeight();

    auto icon = vo.getIcon();
    auto onIcon = vo.getOnIcon();
    // The on icon counts only if its path has a line or curve; one made of bare starts and closes
    // would draw nothing, so the normal icon stays.
    juce::Path::Iterator segments (onIcon->getPath());
    bool onHasSegments = false;
    while (! onHasSegments && segments.next())
        onHasSegments = segments.elementType != juce::Path::Iterator::startNewSubPath && segments.elementType != juce::Path::Iterator::closePath;
    if (v > 0.0f && onHasSegments)
        icon = std::move (onIcon);
    const bool hasIcon = ! icon->getPath().isEmpty();

    const auto pc = vo.colour.withAlpha (1.0f);
    const auto pb = brightnessOf (pc);
    const auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    // Contrast with the palette: on a dark one brightness is at least 0.75 (0.4 becomes 0.75), on
    // a light one at most 0.25 (0.9 becomes 0.25).
    auto c = brightnessOf (lf.findColour (10021)) < 0.5f ? pc.withBrightness (juce::jmax (0.75f, juce::jmin (pb, 1.0f))) : pc.withBrightness (juce::jmin (pb, 0.25f));
    if (! hasIcon && saturationOf (c) > 0.33f)
        c = c.withSaturation (0.33f);
    // A marked parameter shows a shifted hue only while it is off; switched on, it looks like the
    // others.
    if (p->markedOff && v <= 0.0f)
        c = c.withRotatedHue (0.1f).withBrightness (0.8f);

    // A fifth of the shorter side: 6 px for a 60 by 30 button.
    const auto m = juce::jmin (w / 5, h / 5);
    if (hasIcon)
    {
        // The thin outline is the icon: it keeps the hue of the parameter and of its icon, but
        // takes the brightness of the palette's text colour, opaque, as the text of a button
        // without icon does. The icon's own fixed light (and, when off, faded) shade would
        // vanish on a light palette, and a dimmed one on a dark palette.
        const auto own = icon->getStrokeFill().colour.withAlpha (1.0f);
        icon->setStrokeFill (c.interpolatedWith (own, 0.5f).withBrightness (brightnessOf (findColour (10006))));
        // A transparent fill is left alone, or an icon drawn as an outline would turn into a solid
        // shape.
        if (! icon->getFill().colour.isTransparent())
            icon->setFill (c.interpolatedWith (icon->getFill().colour, 0.5f));
        icon->setStrokeType (juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        icon->drawWithin (g, juce::Rectangle<int> (m, m, w - 2 * m, h - 2 * m).toFloat(), juce::RectanglePlacement::centred, 1.0f);
        return;
    }
    g.setColour (withLightness (c, brightnessOf (findColour (10006))));
    // The font follows the height up to 20 px and then stays at 14; a height of 10 gives 4.
    g.setFont ((float) (juce::jmin (20, h) - 6));
    g.drawText (p->getName (10), m / 2, m / 2, w - m, h - m, juce::Justification::centred, true);
}
