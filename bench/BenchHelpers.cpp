#include "BenchHelpers.h"

// Kept out of the header: Xlib's macros (KeyPress, None, Bool...) would clash with JUCE names.
#if JUCE_LINUX
#include <X11/Xlib.h>
#endif

double cpuSeconds (int who)
{
    rusage usage {};
    getrusage (who, &usage);
    const auto seconds = [] (timeval t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

void ignoreDisplayErrors()
{
#if JUCE_LINUX
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
#endif
}

std::unique_ptr<juce::AudioPluginInstance> createLv2Instance (const juce::String& uri, double sampleRate, int blockSize)
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, uri);
    juce::String error;
    auto instance = found.isEmpty() ? nullptr : format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance != nullptr)
        instance->enableAllBuses();
    return instance;
}
