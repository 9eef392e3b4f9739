/*
 * Each helper opens a short-lived X connection, sends one request on it and closes it again.
 * Without a display, or a peer for the window, it quietly does nothing.
 */
#include "DisplayPointer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testing_helpers
{
namespace
{
template <typename Fn>
void withOwnConnection (Fn&& fn)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    fn (display);
    // Waits until the server has handled the request, so the change is made before the helper
    // returns.
    XSync (display, False);
    XCloseDisplay (display);
}
}   // namespace

void movePointerOnDisplay (juce::Point<int> to)
{
    withOwnConnection ([to] (Display* display) {
        // With no source window the move is unconditional, and the target is in root window
        // coordinates.
        XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, to.x, to.y);
    });
}

void wakeWindowOnDisplay (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    const auto handle = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    withOwnConnection ([handle] (Display* display) {
        // Xlib takes format 32 data as longs, even where a long has 64 bits.
        const long value = 1;
        XChangeProperty (display, handle, XInternAtom (display, "VARNOCK_TEST_WAKE", False), XA_INTEGER, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&value), 1);
    });
}

void mapWindowOnDisplay (juce::Component& window, bool mapped)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    const auto handle = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    withOwnConnection ([handle, mapped] (Display* display) {
        if (mapped)
            XMapWindow (display, handle);
        else
            XUnmapWindow (display, handle);
    });
}
}   // namespace testing_helpers
