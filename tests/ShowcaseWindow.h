#pragma once

#include "TestHelpers.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_helpers
{
/** A plain window holding a view on the display for a screenshot taken from outside: the
    showcase tests' frame. The view stays the caller's. Message thread only. */
struct ShowcaseWindow : juce::DocumentWindow
{
    ShowcaseWindow (const juce::String& title, juce::Component& view, juce::Point<int> topLeft)
        : juce::DocumentWindow (title, juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (false);
        setContentNonOwned (&view, true);
        setTopLeftPosition (topLeft);
        setVisible (true);
    }
};

/** How long a showcase holds its scene: VARNOCK_SHOWCASE_SECONDS, 1 when unset. */
inline int showcaseSeconds()
{
    return juce::SystemStats::getEnvironmentVariable ("VARNOCK_SHOWCASE_SECONDS", "1").getIntValue();
}
}   // namespace testing_helpers
