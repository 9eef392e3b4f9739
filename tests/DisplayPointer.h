#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_helpers
{
/** Moves the virtual display's pointer as a user's hand would: through a display connection of
    the test's own, so that the window system tells juce's connection of the crossing with the
    usual events (juce's own pointer warp stays in its connection's buffer). */
void movePointerOnDisplay (juce::Point<int> screenPosition);

/** Sends the window a harmless event from the test's own connection. juce reads its events when
    its connection has data; a request of juce's own that waits for a reply (a tooltip window
    asking where the pointer is) can read a crossing into Xlib's queue first, where it waits for
    the connection's next event. */
void wakeWindowOnDisplay (juce::Component& window);

/** Unmaps or maps the window from the test's own connection, as a window manager minimising and
    restoring it does, or as xdotool does where none runs: juce itself is not told. */
void mapWindowOnDisplay (juce::Component& window, bool mapped);
}   // namespace testing_helpers
