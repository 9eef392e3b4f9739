// Preset entry points the audio callback relies on. Loading preset files comes with
// the preset library; until then a load only records that one was asked for.
#include "framework/InternalPlugin.h"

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
