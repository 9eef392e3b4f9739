/*
 * Describes the internal effects from two tables: one that is entered into the known plug-in list,
 * and one for effects that are found only by type or identifier string. Both go through
 * nativeDescription, so an effect's description is the same wherever it is asked for. No type
 * number occurs twice across the tables, and a new entry has to keep it so.
 */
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

constexpr NativeEntry unlistedEntries[] = { { "Envelope Follower", 1 }, { "Chance Gate", 32 }, { "FFT Processor", 12 }, { "AudioVisual", 21 }, { "Vocoder", 31 }, { "Multiband Compressor", 3 }, { "Curvette", 19 } };

/** A native description as the list holds them and as an instance fills it in. */
juce::PluginDescription nativeDescription (const NativeEntry& entry)
{
    juce::PluginDescription description;
    description.manufacturerName = manufacturerName;
    description.pluginFormatName = "custom";
    description.category = "Native";
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
    description.isInstrument = false;
    // The name also serves as fileOrIdentifier, and with uniqueId it enters the identifier string.
    // Renaming or renumbering an entry therefore stops identifiers saved earlier from matching.
    description.name = description.descriptiveName = description.fileOrIdentifier = entry.name;
    description.uniqueId = entry.type;
    return description;
}
} // namespace

void AddNativePlugs (juce::KnownPluginList* list)
{
    if (list == nullptr)
        return;

    for (const auto& entry : nativeEntries)
        list->addType (nativeDescription (entry));
}

// Searches the second table alone: type 32 gives "Chance Gate", while 40, the listed "Compressor",
// gives null.
std::unique_ptr<juce::PluginDescription> describeUnlistedNative (int type)
{
    for (const auto& entry : unlistedEntries)
        if (entry.type == type)
            return std::make_unique<juce::PluginDescription> (nativeDescription (entry));
    return nullptr;
}

std::unique_ptr<juce::PluginDescription> findUnlistedNative (const juce::String& identifier)
{
    // Builds each identifier afresh and compares the whole string, so format, name and type must
    // all agree.
    for (const auto& entry : unlistedEntries)
        if (nativeDescription (entry).createIdentifierString() == identifier)
            return describeUnlistedNative (entry.type);
    return nullptr;
}

void refreshNativePlugs (juce::KnownPluginList& list)
{
    // getTypes returns a copy, so removing from the list does not disturb this loop. Going by
    // category also clears entries whose effect is no longer in the table.
    for (const auto& description : list.getTypes())
        if (description.category == "Native")
            list.removeType (description);
    AddNativePlugs (&list);
}
