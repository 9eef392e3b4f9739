/*
 * Hands out the device manager of juce's standalone holder while one exists; in builds without the
 * standalone format the answer is always null.
 */
#include "platform/StandaloneDevices.h"
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#if JucePlugin_Build_Standalone
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

juce::AudioDeviceManager* getStandaloneDeviceManager()
{
#if JucePlugin_Build_Standalone
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        return &holder->deviceManager;
#endif
    return nullptr;
}
