#pragma once

#include <juce_graphics/juce_graphics.h>

namespace testing_helpers
{
/** Moves the virtual display's pointer as a user's hand would: through a display connection of
    the test's own, so that the window system tells juce's connection of the crossing with the
    usual events (juce's own pointer warp stays in its connection's buffer, and asking juce where
    the pointer is then can read the crossing's events past juce's event loop). */
void movePointerOnDisplay (juce::Point<int> screenPosition);
}   // namespace testing_helpers
