/*
 * Checks that adding the built-in effects to a plug-in list can be repeated without duplicates,
 * and that refreshing them leaves scanned plug-ins and the blacklist alone. The first test
 * compares the list with a table of names and ids in both directions, and the second mixes foreign
 * and outdated entries in before the refresh.
 */
#include "framework/NativePluginList.h"
#include <gtest/gtest.h>

TEST (NativePluginList, TwentyEntriesOnceEach)
{
    juce::KnownPluginList list;
    AddNativePlugs (&list);
    // The second call must add nothing: the list holds 20 entries afterwards, not 40.
    AddNativePlugs (&list);
    ASSERT_EQ (list.getNumTypes(), 20);

    const std::pair<const char*, int> listed[] = {
        { "AutoFilter", 2 }, { "Multi Band EQ", 5 }, { "Compressor", 40 }, { "Reverb", 10 }, { "Flanger", 8 },
        { "Tremolo", 37 }, { "Vibrato", 38 }, { "Hallmoth", 39 }, { "BitCrusher", 17 }, { "Chorus", 15 },
        { "Limiter", 16 }, { "Delay", 4 }, { "Glitch Machine", 11 }, { "RingMod", 35 }, { "Overdrive 5", 18 },
        { "Gain", 43 }, { "Graphic Equalizer", 42 }, { "Lumeth EQ", 6 }, { "Zestro", 41 }, { "Stutter", 52 },
    };
    // Kept in one local array, because getTypes returns a copy and begin and end must belong to
    // the same one.
    const auto types = list.getTypes();
    for (const auto& [name, id] : listed)
    {
        const auto found = std::find_if (types.begin(), types.end(),
                                         [&] (const juce::PluginDescription& d) { return d.uniqueId == id; });
        // Stops the test before a missing entry would be dereferenced below.
        ASSERT_NE (found, types.end()) << name;
        EXPECT_EQ (found->name, name);
        EXPECT_EQ (found->descriptiveName, name);
        EXPECT_EQ (found->fileOrIdentifier, name);
        EXPECT_FALSE (found->isInstrument);
    }

    for (const auto& d : list.getTypes())
    {
        EXPECT_EQ (d.pluginFormatName, "custom");
        EXPECT_EQ (d.category, "Native");
        EXPECT_EQ (d.manufacturerName, "Tarnwick Software");
        EXPECT_EQ (d.numInputChannels, 2);
        EXPECT_EQ (d.numOutputChannels, 2);
        for (int unlisted : { 1, 3, 12, 19, 21, 31, 32 })
            EXPECT_NE (d.uniqueId, unlisted);
        if (d.uniqueId == 5)
        {
            EXPECT_EQ (d.name, "Multi Band EQ");
        }
    }
}

TEST (NativePluginList, RefreshKeepsScannedPluginsAndBlacklist)
{
    juce::KnownPluginList list;
    juce::PluginDescription scanned;
    scanned.name = "Ext";
    scanned.fileOrIdentifier = "/x/Ext.vst3";
    scanned.pluginFormatName = "VST3";
    scanned.uniqueId = 99;
    list.addType (scanned);
    list.addToBlacklist ("/bad.vst3");

    // A built-in entry whose id is not in the table above, as a list saved earlier might hold. The
    // refresh has to drop it, while "Ext" stays beside the 20 current effects: 21 in all.
    juce::PluginDescription stale;
    stale.name = stale.fileOrIdentifier = "Retired Effect";
    stale.category = "Native";
    stale.uniqueId = 7;
    list.addType (stale);

    refreshNativePlugs (list);
    EXPECT_EQ (list.getNumTypes(), 21);
    EXPECT_NE (list.getTypeForFile ("/x/Ext.vst3"), nullptr);
    EXPECT_EQ (list.getTypeForFile ("Retired Effect"), nullptr);
    EXPECT_TRUE (list.getBlacklistedFiles().contains ("/bad.vst3"));
}
