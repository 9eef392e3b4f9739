#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A section header of the dynamics editors: a glow from the top centre of the area, the text in
    upper case (10 px italic) and a faint rule under it. Message thread, inside a paint. */
void paintHeader2 (juce::Graphics& g, juce::Component* component, const juce::String& text, juce::Rectangle<float> area);

/** The level grid of the shaped dB scale: lines from x0 to x1 at the y that yOfLevel gives for
    0, -1, -3, -6, -9, -12, -18, -24, -36, -48 and -60 dB, in colour at alpha 51 (of 255) for 0,
    1, 3, 6, 12, 24 and 48 dB down and 26 for the others. Message thread, inside a paint. */
void paintLevelGrid (juce::Graphics& g, juce::Colour colour, float x0, float x1, const std::function<float (float)>& yOfLevel);
