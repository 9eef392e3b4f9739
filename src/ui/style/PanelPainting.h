#pragma once

#include "ui/style/GradientImage.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The two finishing strokes that panels, boxes and graphs share. Both read only the
    component's palette, size, hover and focus state and its place on its monitor, so the same
    panel looks slightly different in different places of the screen. Message thread only,
    inside a component's paint. */

/** Where the shine of a component lies: its light centre and edge point in the component's own
    coordinates and the light's opacity at the centre. */
struct ShineGeometry
{
    juce::Point<float> centre, edge;
    float alpha = 0.0f;
};

/** The shine of a component of the given local size whose screen bounds and monitor area are
    given: the light leans from its centre towards the monitor's centre. */
ShineGeometry computeShine (juce::Rectangle<int> localSize, juce::Rectangle<int> screenBounds,
                            juce::Rectangle<int> monitorArea) noexcept;

/** The user area of the monitor that holds most of the given screen bounds. Without any
    display (a headless run) the bounds themselves stand in, so the view counts as centred. */
juce::Rectangle<int> monitorAreaFor (juce::Rectangle<int> screenBounds, const juce::Displays::Display* display) noexcept;

/** The user area of the monitor that holds the component, or its own screen bounds without a display. */
juce::Rectangle<int> monitorAreaOf (const juce::Component& c);

/** Lays the soft highlight over the whole component (palette 10006 half way to white). */
void paintShine (juce::Graphics& g, juce::Component* c);
/** The same highlight for a component that paints every frame, drawn from an image kept in
    the cache while the highlight stays. */
void paintShine (juce::Graphics& g, juce::Component* c, GradientImage& cache);

/** The colours of the edge fade: E along the top and sides (opaque at the edge, E' 4 px in),
    F along the bottom. They darken towards the monitor's left edge. */
struct FadeColours
{
    juce::Colour edge, edgeInner, bottom, bottomInner;
};

/** The fade colours from the surface colour (palette 10001) and the view's place on screen. */
FadeColours computeFade (juce::Colour surface, juce::Rectangle<int> screenBounds, juce::Rectangle<int> monitorArea) noexcept;

/** Darkens the four 4-px borders of the component (palette 10001); narrower views get
    strips as wide as they are, with the same 4-px gradients. */
void paintFade (juce::Graphics& g, juce::Component* c);

/** The standard 1-px panel outline, brighter under the mouse and with keyboard focus inside;
    nothing on a component narrower or lower than 8 px. */
void paintBorder (juce::Graphics& g, juce::Component* c);

/** A floating panel's face: a rounded box (corner 4) filled with palette 10001 shading to its
    hue turned by (w + h) / 15000, outlined in a paler, brighter pair, lit from the middle of the
    top of its monitor; brighter under the mouse, paler when disabled. `brightness` multiplies
    the colours (panels on the desktop use 1.5). */
void paintLitPanel (juce::Graphics& g, juce::Component& c, float brightness);

/** A panel's title strip: the area as a rounded box (corner 4, palette 10031) with the text in
    upper case, 10-pt italic, centred and never shortened (palette 10032). */
void paintHeader (juce::Graphics& g, juce::Component* c, juce::String text, juce::Rectangle<float> area);
