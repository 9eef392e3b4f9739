// Preset entry points of the framework. Loading preset files comes with the preset
// library; until then a load only records that one was asked for.
#include "framework/InternalPlugin.h"
#include "framework/globals.h"

juce::ValueTree InternalPlugin::getCurrentMetadata()
{
    return metaTree;
}

juce::String InternalPlugin::getCurrentPresetDebug()
{
    // The load-save worker replaces the metadata under this lock.
    const juce::ScopedLock sl (stateLock);

    const auto versionText = [] (const juce::ValueTree& tree)
    {
        const auto& version = tree.getProperty ("plugin_version");
        return version.isVoid() ? juce::String (0) : version.toString();
    };

    const auto presetVersion = versionText (getCurrentMetadata());
    const auto assetVersion = versionText (metaTree.getOrCreateChildWithName ("asset", nullptr));
    return presetVersion + " " + assetVersion;
}

juce::StringArray InternalPlugin::getPresetPacks()
{
    const auto name = getName();
    return findPresetPacks ({ factoryPresetDir.getChildFile (name), presetDir.getChildFile (name) });
}

juce::StringArray InternalPlugin::findPresetPacks (const juce::Array<juce::File>& presetFolders)
{
    juce::StringArray packs;

    for (const auto& folder : presetFolders)
    {
        if (! folder.isDirectory())
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
            packs.addIfNotAlreadyThere (entry.getFile().getFileNameWithoutExtension());
    }

    packs.sortNatural();
    return packs;
}

void InternalPlugin::loadPreset (const juce::String& presetName, bool forceReload)
{
    presetLoadAsked = true;
    if (! forceReload && presetName == getCurrentPresetName())
        return;
    sendChangeMessage();
}

juce::String InternalPlugin::getCurrentPresetName()
{
    const auto metaName = metaTree.getProperty ("name").toString();
    if (metaName.isNotEmpty())
        return metaName;
    return stateTree.getProperty ("loaded_preset").toString();
}
