#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of nearly every component: it copies the palette from its parent and shifts it a
    little, so nested panels drift in hue from the screen centre outwards and from parent to child,
    and a window moved across the screen changes its tint. Message thread only.

    Subclasses call refreshColors() at the start of their paint; one that never does simply shows
    the look and feel's palette. They may change the factors below in their constructors.
*/
class ColorShiftingComponent : public juce::Component
{
public:
    ~ColorShiftingComponent() override;

    // Hover changes how many subclasses draw themselves.
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** Re-derives this component's own palette colours from its parent's. Cheap when nothing
        changed: one colour comparison. */
    void refreshColors();

    /** The hue turn of the last refresh (juce's unit, 1 = a full turn). */
    float hueShift = 0.01f;
    /** Factor on the saturation of every copied colour. */
    float saturationMultiplier = 1.01f;
    /** Factor on the brightness of every copied colour. */
    float brightnessMultiplier = 0.95f;
    /** The part of the hue turn that does not depend on the position on screen. */
    float baseHueShift = 0.02f;

private:
    juce::Colour shifted (juce::Colour c) const;
    void updateHueShift();
};
