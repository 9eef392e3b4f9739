#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "framework/MySharedData.h"

/** The window "Available Plugins": juce's plug-in list component over the shared
    format manager and known-plug-in list, for scanning and managing the plug-ins
    that effect slots can load. It holds its own share of the shared state, so the
    list outlives every plug-in instance while the window is open. Deletes itself
    when its close button is pressed. */
class PluginListWindow : public juce::DocumentWindow
{
public:
    /** Builds the window and its list off the desktop. Opening it applies and then
        deletes the scanner's crash-guard file. */
    PluginListWindow();
    /** Deletes the list component, then gives up the share of the shared state. */
    ~PluginListWindow() override;

    /** Puts the window on the desktop, always on top, centred with room around its list. */
    void showOnDesktop();

    /** Deletes the window. */
    void closeButtonPressed() override;

    /** Where the plug-in scanner notes the plug-in it is loading, so one that brings
        the process down is blacklisted the next time the window opens. */
    static juce::File getCrashGuardFile();

private:
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListWindow)
};
