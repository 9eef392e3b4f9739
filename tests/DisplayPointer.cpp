#include "DisplayPointer.h"

#include <X11/Xlib.h>

namespace testing_helpers
{
void movePointerOnDisplay (juce::Point<int> to)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, to.x, to.y);
    XSync (display, False);
    XCloseDisplay (display);
}
}   // namespace testing_helpers
