#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A section header of the dynamics editors: a glow from the top centre of the area, the text in
    upper case (10 px italic) and a faint rule under it. Message thread, inside a paint. */
void paintHeader2 (juce::Graphics& g, juce::Component* component, const juce::String& text, juce::Rectangle<float> area);
