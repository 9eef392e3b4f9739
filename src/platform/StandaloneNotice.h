#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** juce's standalone window shows a notice above the editor while the live input is muted: a
    light gold strip with black text and a "Settings..." button. The button would take the look
    and feel's colours, which suit the editor's palette, not the strip (light text on a light
    body). This gives it the strip's own dark gold with black text. Does nothing outside the
    standalone window. Called with the editor whenever its parents change. Message thread only. */
void fitStandaloneNoticeButton (juce::Component& editor);
