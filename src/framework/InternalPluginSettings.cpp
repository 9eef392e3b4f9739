#include "framework/InternalPlugin.h"
#include "framework/TreeFile.h"
#include "framework/globals.h"

namespace
{
constexpr int numFavorites = 10;
} // namespace

void InternalPlugin::loadSettings()
{
    if (juce::Thread::currentThreadShouldExit())
        return;

    // Instances of one kind share this tree, and each loads it on its own worker.
    const juce::ScopedLock sl (sharedData->settingsLock);
    settingsName = getName();
    settingsTree = sharedData->getSettingsFor (settingsName);
    settingsTree.setProperty ("pluginName", settingsName, nullptr);

    liveParam.loadScene (settingsTree);
    // The switch's colour, MIDI mode and range belong to the message thread, which applies the
    // switch whenever it hears of a change; a load worker asks it to instead of racing it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        applyLiveSwitch();
    else
        liveParam.sendChangeMessage();

    if (settingsTree.hasProperty ("armToRec"))
        armToRec = (bool) settingsTree["armToRec"];

    const juce::ScopedLock fl (favoritesLock);
    for (int i = 0; i < numFavorites; ++i)
    {
        const juce::Identifier key ("favorite" + juce::String (i));
        favorites.insert (i, settingsTree[key].toString());
    }

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            p->loadSettings (settingsTree);

    settingsLoaded (settingsTree);
}

void InternalPlugin::saveSettings()
{
    const juce::ScopedLock sl (sharedData->settingsLock);
    {
        const juce::ScopedLock fl (favoritesLock);
        for (int i = 0; i < numFavorites; ++i)
            settingsTree.setProperty ("favorite" + juce::String (i), i < favorites.size() ? favorites[i] : juce::String(), nullptr);
    }

    liveParam.saveScene (settingsTree);
    settingsTree.setProperty ("armToRec", armToRec, nullptr);

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            p->saveSettings (settingsTree);

    // Settings that were never read are never written: they would replace the user's file.
    if (! settingsTree.hasProperty ("pluginName") || settingsName.isEmpty())
        return;

    // The file is named by this processor (its name when the settings were read), never by text
    // read from a file, and lands in the settings folder only; a folder of that name is left alone.
    const auto file = MySharedData::getSettingsFile (settingsName);
    if (file.isDirectory() || ! settingsDir.createDirectory())
        return;

    writeTreeToFile (settingsTree, file);
}
