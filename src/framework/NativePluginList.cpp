#include "framework/NativePluginList.h"
#include "framework/ProductInfo.h"

namespace
{
struct NativeEntry
{
    const char* name;
    int type;
};

constexpr NativeEntry nativeEntries[] = {
    { "AutoFilter", 2 },  { "Multi Band EQ", 5 },    { "Compressor", 40 },   { "Reverb", 10 },
    { "Flanger", 8 },     { "Tremolo", 37 },         { "Vibrato", 38 },      { "Hallmoth", 39 },
    { "BitCrusher", 17 }, { "Chorus", 15 },          { "Limiter", 16 },      { "Delay", 4 },
    { "Glitch Machine", 11 }, { "RingMod", 35 },     { "Overdrive 5", 18 },  { "Gain", 43 },
    { "Graphic Equalizer", 42 }, { "Lumeth EQ", 6 }, { "Zestro", 41 },       { "Stutter", 52 },
};
} // namespace

void AddNativePlugs (juce::KnownPluginList* list)
{
    if (list == nullptr)
        return;

    juce::PluginDescription description;
    description.manufacturerName = manufacturerName;
    description.pluginFormatName = "custom";
    description.category = "Native";
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
    description.isInstrument = false;

    for (const auto& entry : nativeEntries)
    {
        description.name = description.descriptiveName = description.fileOrIdentifier = entry.name;
        description.uniqueId = entry.type;
        list->addType (description);
    }
}

void refreshNativePlugs (juce::KnownPluginList& list)
{
    for (const auto& description : list.getTypes())
        if (description.category == "Native")
            list.removeType (description);
    AddNativePlugs (&list);
}
