/*
 * Gives a tile its two states, a narrow strip and an expanded panel, and the animated change
 * between them. mouseUp() picks the target bounds, the animator drives resized() step by step, and
 * paint() draws just the panel until the movement ends. expandedSize links the states: resized()
 * records it while the tile rests at a usable size, and mouseUp() reads its width to open the tile
 * again. The chain is reached through referencer and may be null.
 */
#include "ui/frame/DynamicControl.h"
#include "effectshost/EffectsHost.h"
#include "ui/frame/CollapsingRowUI.h"
#include "ui/frame/LockedSetUp.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/TW_Button.h"

#include <cmath>

DynamicControl::DynamicControl (const juce::String& name)
{
    setName (name);
    setComponentID (name);
    referencer = new EffectsReferencer();
    expandedSize = { 400, 200 };

    runLockedOrPosted (*this, [this] { finishNameOnlySetUp(); });
}

// Registers no key listener, unlike the name-only set-up; a subclass that wants keyPressed() adds
// it itself, as ControlsContainer does.
DynamicControl::DynamicControl (const juce::String& name, EffectsHost* host)
{
    setName (name);
    setComponentID (name);
    referencer = new EffectsReferencer (host);

    constrainer.setSizeLimits (200, 120, 600, 400);
    addAndMakeVisible (resizer);
    removeMouseListener (this);
    addMouseListener (this, true);
    setFocusAndClickFlags();
    expandedSize.width = 400;
    // Runs resized() at once, which records 400 by 100 in expandedSize.
    setSize (400, 100);
    saturationMultiplier = 1.01f;
    baseHueShift = -0.05f;
}

void DynamicControl::finishNameOnlySetUp()
{
    addMouseListener (this, true);
    setFocusAndClickFlags();
    addKeyListener (this);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    constrainer.setSizeLimits (200, 100, 500, 300);
    addAndMakeVisible (resizer);
    setSize (400, 100);
    saturationMultiplier = 1.05f;
    baseHueShift = -0.05f;
}

void DynamicControl::setFocusAndClickFlags()
{
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setMouseClickGrabsKeyboardFocus (true);
    setRepaintsOnMouseActivity (true);
}

DynamicControl::~DynamicControl()
{
    enableButton.reset();
    removeKeyListener (this);
}

EffectsHost* DynamicControl::getEffectsHost()
{
    return referencer->getHost();
}

juce::String DynamicControl::getTooltip()
{
    return "Dynamic Control\n select a control to view";
}

void DynamicControl::mouseDown (const juce::MouseEvent&)
{
    if (auto* chain = getEffectsHost())
        chain->focus();
}

// Only a click on the tile itself, inside a row, counts. A collapsed tile starts to open in the
// first branch, and the running animation then keeps the second from closing it again. An open
// tile closes only when clicked within collapsedWidth of its left edge.
void DynamicControl::mouseUp (const juce::MouseEvent& e)
{
    if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) > clickTolerance)
        return;
    if (dynamic_cast<CollapsingRowUI*> (getParentComponent()) == nullptr || e.originalComponent != this)
        return;

    // The same click arrives twice (as the tile's own event and as its listener's); the
    // second one finds the animation running.
    if (isAnimating())
    {
        getParentComponent()->repaint (getBounds());
        return;
    }

    const auto target = getBounds().withWidth (collapsedWidth);
    if (getWidth() == collapsedWidth)
        animateTo (target.withWidth (expandedSize.width));

    if (e.position.x < (float) collapsedWidth && ! isAnimating())
        animateTo (target);
}

void DynamicControl::animateTo (juce::Rectangle<int> target)
{
    // Takes 100 ms and slows towards the end. No proxy image is used, so the tile itself is
    // resized at each step.
    animator.animateComponent (this, target, 1.0f, 100, false, 1.0, 0.1);
}

void DynamicControl::resized()
{
    const bool showGrip = getWidth() >= 50 && getHeight() >= 50;
    // A tile closing from 400 passes through widths such as 210; recording those would make the
    // next click open it only that far. Below 50 pixels either way nothing is recorded, so the
    // strip's width never replaces the open one.
    if (showGrip && ! isAnimating())
        expandedSize = { getWidth(), getHeight() };

    resizer.setVisible (showGrip);
    resizer.setBounds (getWidth() - 12, getHeight() - 12, 12, 12);
    if (enableButton != nullptr)
        enableButton->setBounds (2, 2, 16, 16);
    repaint();
}

void DynamicControl::paint (juce::Graphics& g)
{
    refreshColors();

    const int w = getWidth(), h = getHeight();
    paintLitPanel (g, *this, isOnDesktop() ? 1.5f : 1.0f);

    if (isAnimating())
        return;

    g.setColour (findColour (StyleSheet::secondTextColourId));
    if (w > collapsedWidth)
    {
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        g.drawText (getName(), juce::Rectangle<int> (20, 4, 100, 15), juce::Justification::centredLeft, false);
        if (auto* chain = getEffectsHost())
        {
            g.setFont (juce::Font (12.0f, juce::Font::plain));
            drawRotated (g, chain->displayName);
        }
        return;
    }

    // A tile without a name shows the referencer's control name instead, written level if the tile
    // is at most 20 pixels high.
    const auto text = getName().isNotEmpty() ? getName() : referencer->controlName.toString();
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    if (h <= 20)
        g.drawText (text, juce::Rectangle<int> (0, 0, w, 20), juce::Justification::centred, false);
    else
        drawRotated (g, text);
}

void DynamicControl::paintStripFace (juce::Graphics& g)
{
    refreshColors();

    const float w = (float) getWidth(), h = (float) getHeight();
    // The hue drifts further on wider tiles: 300 pixels give a shift of 0.02 at the right edge.
    const float hueShift = w / 15000.0f;
    const auto body = findColour (StyleSheet::widgetColourId);
    const auto edge = findColour (StyleSheet::edgeColourId);

    g.setGradientFill (juce::ColourGradient (body, 0.0f, 0.0f, body.withMultipliedBrightness (0.75f).withRotatedHue (hueShift), w, 0.0f, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setGradientFill (juce::ColourGradient (edge, 0.0f, 0.0f, edge.withRotatedHue (hueShift), w, 0.0f, false));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);
}

void DynamicControl::drawRotated (juce::Graphics& g, const juce::String& text) const
{
    // Turned a quarter about a point near the bottom-left corner, the text reads upwards
    // along the 20-pixel strip at the left edge.
    const juce::Graphics::ScopedSaveState state (g);
    const int h = getHeight();
    // At height 100 the box spans x = 2 to 82 before the turn and y = 98 up to 18 after it. The
    // text thus stops just below enableButton, whose bounds end at y = 18.
    g.addTransform (juce::AffineTransform::rotation (-1.57f, 10.0f, (float) h - 10.0f));
    g.drawText (text, juce::Rectangle<int> (2, h - 20, h - 20, 20), juce::Justification::centred, false);
}

bool DynamicControl::isBareDeleteKey (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const auto mods = key.getModifiers();
    return (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
           && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());
}

bool DynamicControl::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // Keys that come from a child component are left alone, so deleting text in a nested editor
    // does not remove the tile.
    if (originatingComponent == this && isBareDeleteKey (key))
    {
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);
        delete this;
    }
    return false;
}
