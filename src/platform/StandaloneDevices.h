#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The standalone app's own audio device manager (juce's StandalonePluginHolder), or null
    when this process is not the standalone app. Editing it changes what the app plays through;
    a second, idle manager would change nothing audible. Message thread only. */
juce::AudioDeviceManager* getStandaloneDeviceManager();
