#include "BenchHelpers.h"

// Xlib only here: its macros (None, Status ...) would break juce's headers elsewhere.
#if JUCE_LINUX
#include <X11/Xlib.h>
#endif

void ignoreHarmlessXErrors()
{
#if JUCE_LINUX
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
#endif
}
