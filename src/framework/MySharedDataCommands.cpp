/*
 * Keeps the shared data in step with its two change sources and answers two application commands.
 * A change message from the audio device manager refreshes the cached device setup, the stored
 * settings and the preview player; one from the known plug-in list writes that list to disk. The
 * command methods share the two ids below, so a new command needs its place in the listing, the
 * info and the perform switch alike.
 */
#include "framework/MySharedData.h"
#include "effectshost/PluginListWindow.h"
#include "framework/globals.h"
#include "library/AudioPlayer.h"
#include "online/ProductPages.h"
#include "platform/BrowserLauncher.h"

namespace
{
constexpr juce::CommandID managePluginsCommand = 204;
constexpr juce::CommandID downloadPluginsCommand = 208;
}   // namespace

juce::File MySharedData::getKnownPluginListFile()
{
    return appDir.getChildFile ("plugins.xml");
}

void MySharedData::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;

    if (deviceManager != nullptr && source == deviceManager.get())
        followAudioDevice (*deviceManager);
    else if (source == &knownPluginList)
        writeKnownPluginList();
}

void MySharedData::followAudioDevice (juce::AudioDeviceManager& manager)
{
    const auto current = manager.getAudioDeviceSetup();
    if (current.sampleRate == 0.0)
        return;   // no device is running: keep what we had

    deviceSetup = current;
    currentSampleRate = current.sampleRate;
    currentBlockSize = current.bufferSize;

    // Null while the manager holds nothing but default settings; the value stored earlier then
    // stays.
    if (auto state = manager.createStateXml())
    {
        // getSettingsFor takes this same lock again, which works because CriticalSection is
        // re-entrant. Holding it here covers the lookup and the write as one step.
        const juce::ScopedLock sl (settingsLock);
        getSettingsFor (getCurrentProductName()).setProperty ("audioDevice", state->toString(), nullptr);
    }

    if (previewPlayer != nullptr)
        previewPlayer->prepareToPlay (deviceSetup.bufferSize, deviceSetup.sampleRate);
}

void MySharedData::writeKnownPluginList()
{
    const auto xml = knownPluginList.createXml();
    const auto file = getKnownPluginListFile();

    // An existing folder counts as success, so only a folder that cannot be made skips the write.
    if (xml == nullptr || ! file.getParentDirectory().createDirectory())
        return;

    // writeTo goes through a temporary file beside the target and then replaces it,
    // so a failed write leaves the previous list as it was.
    xml->writeTo (file, {});
}

void MySharedData::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (managePluginsCommand, downloadPluginsCommand);
}

void MySharedData::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID == managePluginsCommand)
        result.setInfo ("Manage Plugins", "Manage the plugin list", "General", 0);
    else if (commandID == downloadPluginsCommand)
        result.setInfo ("Download Plugins", {}, "General", 0);
}

bool MySharedData::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    switch (info.commandID)
    {
        case managePluginsCommand:
            // Not kept anywhere: every window deletes itself when closed.
            (new PluginListWindow())->showOnDesktop();
            return true;

        case downloadPluginsCommand:
            openInDefaultBrowser (juce::URL (productsPageAddress));
            return true;

        default:
            // An id that is not handled here is reported as such, so the command is not taken for
            // done.
            return false;
    }
}

juce::ApplicationCommandTarget* MySharedData::getNextCommandTarget()
{
    // Ends the chain: the command manager has no further target to ask after this one.
    return nullptr;
}
