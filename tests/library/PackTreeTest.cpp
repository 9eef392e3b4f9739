/*
 * Checks how a plug-in lists the preset files of one pack from its factory and user folders, and
 * how pack names found in preset metadata become nodes in the library. Both tests use one probe
 * plug-in whose user folder is emptied before and after. The library's pack nodes are not cleared
 * by the fixture, so the second test removes its own names first and compares counts with a
 * starting value.
 */
#include "../framework/PresetTestHelpers.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"

using preset_testing::ProbePlugin;
using preset_testing::writePreset;

namespace pack_tree_test
{
class PackTree : public preset_testing::PresetFolders
{
protected:
    void SetUp() override
    {
        PresetFolders::SetUp();
        userFolderOf (plugin).deleteRecursively();
    }
    void TearDown() override
    {
        userFolderOf (plugin).deleteRecursively();
        PresetFolders::TearDown();
    }

    // Looked up afresh at each call; the node is the library's own, so a removal through it
    // changes the library.
    juce::ValueTree libraryPacks() { return plugin.sharedData->library->packs.getOrCreateChildWithName (plugin.getName(), nullptr); }

    ProbePlugin plugin;
};

TEST_F (PackTree, PresetsInAPackAreListedOnceInNaturalOrder)
{
    const auto factory = factoryFolderOf (plugin), user = userFolderOf (plugin);
    // Natural order puts 2 before 10, where plain text order would put "Lead 10" first. With one
    // file in each folder, the two listings must also be merged before sorting.
    writePreset (factory.getChildFile ("Lead/Lead 10.fx"), "Lead 10");
    writePreset (user.getChildFile ("Lead/Lead 2.fx"), "Lead 2");
    writePreset (factory.getChildFile ("Lead/Same.fx"), "Same");
    writePreset (user.getChildFile ("Lead/Same.fx"), "Same");
    writePreset (user.getChildFile ("Lead/same.fx"), "same");
    // Neither a preset in a subfolder nor a file with another extension belongs to the pack's
    // list.
    writePreset (user.getChildFile ("Lead/Deeper/Hidden.fx"), "Hidden");
    user.getChildFile ("Lead/notes.txt").replaceWithText ("x");

    struct Case
    {
        const char* pack;
        juce::StringArray expected;
    };
    for (const auto& c : { Case { "Lead", { "Lead 2", "Lead 10", "Same", "same" } }, Case { "Missing", {} } })
    {
        SCOPED_TRACE (c.pack);
        auto names = plugin.getPresetsInPack (c.pack);
        ASSERT_EQ (names.size(), c.expected.size()) << names;
        // Case variants sort as equals: their order between themselves is not fixed.
        for (int i = 0; i < names.size(); ++i)
            EXPECT_TRUE (names[i].equalsIgnoreCase (c.expected[i])) << names;
        // The loop above ignores case and would accept "Same" twice; this lookup is case-sensitive
        // and shows that the lower-case variant is really there.
        EXPECT_EQ (names.contains ("same"), c.expected.contains ("same"));
    }
}

TEST_F (PackTree, EveryPresetsPackGetsALibraryNodeAndTheOwnPacksTreeComesBack)
{
    for (const auto* pack : { "Deep Bass", "Keys" })
        libraryPacks().removeChild (libraryPacks().getChildWithProperty ("name", pack), nullptr);
    const int before = libraryPacks().getNumChildren();
    // Trees compare equal when they refer to the same data. Without the argument the call adds no
    // nodes.
    EXPECT_EQ (plugin.getPackTree(), plugin.packsTree);
    EXPECT_EQ (libraryPacks().getNumChildren(), before);

    // Two of the three presets share a pack, so the count below must grow by two, not three.
    plugin.getMetaForPreset ("One").setProperty ("pack", "Deep Bass", nullptr);
    plugin.getMetaForPreset ("Two").setProperty ("pack", "Deep Bass", nullptr);
    plugin.getMetaForPreset ("Three").setProperty ("pack", "Keys", nullptr);
    EXPECT_EQ (plugin.getPackTree (true), plugin.packsTree);

    for (const auto* pack : { "Deep Bass", "Keys" })
    {
        const auto node = libraryPacks().getChildWithProperty ("name", pack);
        ASSERT_TRUE (node.isValid()) << pack;
        EXPECT_TRUE (node.getChildWithName ("presets").isValid());
        EXPECT_EQ (node.getChildWithName ("presets").getNumChildren(), 0);
    }
    EXPECT_EQ (libraryPacks().getNumChildren(), before + 2);
}
}   // namespace pack_tree_test
