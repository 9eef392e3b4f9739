#include "framework/NativePluginList.h"
#include <gtest/gtest.h>

TEST (NativePluginList, TwentyEntriesOnceEach)
{
    juce::KnownPluginList list;
    AddNativePlugs (&list);
    AddNativePlugs (&list);
    ASSERT_EQ (list.getNumTypes(), 20);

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
