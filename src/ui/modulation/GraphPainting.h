#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a value curve as the graphs show it: fitted into c with a 4-px margin at the sides and
    8 px above and below, keeping at least `range` (value units) visible, the area between the
    curve and the base point's height filled, and the curve stroked in a radial light.

    The path is in value units (x grows right, y grows down). Returns the fitting transform, so
    the caller can draw further marks in the same place; the identity, having drawn nothing, when
    c is narrower than 20 px or the path has no horizontal extent. Message thread only. */
juce::AffineTransform paintAsGraph (juce::Graphics& g, juce::Component* c, juce::Path path, juce::Range<float> range,
                                    float baseX, float baseY);

/** The transform with which paintAsGraph fits a curve of the given bounds (value units) into a
    w x h view, the range included in the bounds first. */
juce::AffineTransform fitGraphTransform (juce::Rectangle<float> curveBounds, juce::Range<float> range, float w, float h) noexcept;

/** True when the path holds at least one line or curve segment (not only sub-path starts). */
bool hasDrawableSegment (const juce::Path& path);
