/*
 * Checks the preset model in memory first, then the preset file it is saved to and loaded from. In
 * memory, presetsTree holds the nodes by name and metaTree is the current preset, which lookups,
 * the current name and the asset id consult. The saving tests fill metaTree, "name" included,
 * before they call saveCurrentPreset, and compare the result as raw bytes or parsed XML. The last
 * test goes the other way: it writes a file with a captured state and loads it into a second
 * plugin.
 */
#include "PresetTestHelpers.h"

using namespace preset_testing;

// A new node gets a capitalised name, so "my preset" is stored as "My Preset" and still found by
// the text first asked for.
TEST (PresetModel, OneNodePerNameAndOtherCasesFindTheCurrentPreset)
{
    ProbePlugin p;
    const auto first = p.getMetaForPreset ("my preset");
    // ValueTree equality compares the shared object, not the contents, so this proves that both
    // calls gave one node.
    EXPECT_EQ (p.getMetaForPreset ("my preset"), first) << "the same node both times";
    EXPECT_EQ (first["name"].toString(), "My Preset");
    EXPECT_EQ (p.presetsTree.getNumChildren(), 1);

    // "MY PRESET" as the current preset: another case of its name finds it, not a new node.
    auto loud = p.getMetaForPreset ("MY PRESET");
    // While neither node is current, a name in another case gets a node of its own.
    EXPECT_NE (loud, first);
    p.metaTree = loud;
    // Both nodes could now answer to "my preset"; the current one goes first.
    EXPECT_EQ (p.getMetaForPreset ("my preset"), loud);

    // "BASS" is found by "bass" only while it is current.
    auto bass = p.getMetaForPreset ("BASS");
    // Counted after "BASS" was added, so the next lookup must leave it unchanged.
    const auto nodes = p.presetsTree.getNumChildren();
    p.metaTree = bass;
    EXPECT_EQ (p.getMetaForPreset ("bass"), bass);
    EXPECT_EQ (p.presetsTree.getNumChildren(), nodes);
    // Clearing takes away the current preset but leaves the "BASS" node in presetsTree. The next
    // lookup of "bass" therefore adds a second node, named "Bass".
    p.clearMetaAndState();
    const auto other = p.getMetaForPreset ("bass");
    EXPECT_NE (other, bass);
    EXPECT_EQ (other["name"].toString(), "Bass");
    EXPECT_EQ (p.presetsTree.getNumChildren(), nodes + 1);
}

// The name in metaTree goes before the state's loaded_preset, and with neither the result is an
// empty string.
TEST (PresetModel, CurrentNameFallsBackToTheLoadedPresetOfTheState)
{
    ProbePlugin p;
    EXPECT_EQ (p.getCurrentPresetName(), "");
    juce::ValueTree state ("state");
    state.setProperty ("loaded_preset", "Warm", nullptr);
    p.setStateTree (state);
    EXPECT_EQ (p.getCurrentPresetName(), "Warm");
    p.metaTree.setProperty ("name", "Cold", nullptr);
    EXPECT_EQ (p.getCurrentPresetName(), "Cold");
}

// The order is the asset child's id, then asset_id, then asset_clip, then -1.
TEST (PresetModel, AssetIdFollowsItsFallbackChain)
{
    struct Case
    {
        const char* what;
        // A void value means that the property is not set at all, which differs from setting it to
        // 0 or -1.
        juce::var assetId, metaAssetId, metaAssetClip;
        int expected;
    };
    // Zero ends the search but -1 does not: 0, 13, 14 gives 0, while -1, 13, 14 gives 13.
    const Case cases[] = {
        { "nothing known", {}, {}, {}, -1 },
        { "asset id", 12, 13, 14, 12 },
        { "asset id 0 is an id", 0, 13, 14, 0 },
        { "asset id -1 means unknown", -1, 13, 14, 13 },
        { "meta asset_id", {}, 13, 14, 13 },
        { "meta asset_clip", {}, {}, 14, 14 },
        { "as text from a file", "21", {}, {}, 21 },
    };
    for (const auto& c : cases)
    {
        ProbePlugin p;
        // The child is made here only for rows with an asset id; in the others getAssetId has to
        // make it, as the last check demands.
        if (! c.assetId.isVoid())
            p.metaTree.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", c.assetId, nullptr);
        if (! c.metaAssetId.isVoid())
            p.metaTree.setProperty ("asset_id", c.metaAssetId, nullptr);
        if (! c.metaAssetClip.isVoid())
            p.metaTree.setProperty ("asset_clip", c.metaAssetClip, nullptr);

        // Has to run before the check for the child, which it may create.
        EXPECT_EQ (p.getAssetId(), c.expected) << c.what;
        EXPECT_TRUE (p.metaTree.getChildWithName ("asset").isValid()) << c.what << ": the asset child is made";
    }
}

TEST (PresetModel, CurrentMetadataIsTheMetaTreeAndClearingGivesNewTrees)
{
    ProbePlugin p;
    p.getCurrentMetadata().setProperty ("tags", "dark", nullptr);
    EXPECT_EQ (p.metaTree["tags"].toString(), "dark");

    // This copy shares the tree's data, so it would lose its tags if clearing emptied the tree in
    // place.
    const auto oldMeta = p.metaTree;
    p.clearMetaAndState();
    EXPECT_NE (p.metaTree, oldMeta);
    EXPECT_EQ (oldMeta["tags"].toString(), "dark") << "other holders keep the old tree";
    EXPECT_TRUE (p.metaTree.hasType ("meta"));
    EXPECT_EQ (p.metaTree.getNumProperties(), 0);
    EXPECT_TRUE (p.getStateTree().hasType ("state"));
}

//==============================================================================
class PresetFormat : public PresetFolders
{
protected:
    /** Saves p and returns the written file's text. */
    static juce::String saved (FixedStatePlugin& p)
    {
        // A missing file is reported without stopping the test; the text is then empty, and the
        // caller's XML parse fails on it.
        const auto file = p.saveCurrentPreset();
        EXPECT_TRUE (file.existsAsFile());
        return file.loadFileAsString();
    }
};

TEST_F (PresetFormat, FileEqualsTheFixtureByteForByte)
{
    FixedStatePlugin p;
    p.metaTree.setProperty ("name", "Bass", nullptr);
    p.metaTree.setProperty ("tags", "warm, low", nullptr);
    // The pack is written as an attribute only; the file still goes to the User folder, as the
    // path check below shows.
    p.metaTree.setProperty ("pack", "Drums", nullptr);
    p.metaTree.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 7, nullptr);

    // Metadata comes first in the order it was set, followed by product name, version, state and
    // preset_name. Line ends, the wrapped attributes and the indents are part of the expected
    // bytes.
    const char* fixture = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                          "\r\n"
                          "<Preset name=\"Bass\" tags=\"warm, low\" pack=\"Drums\" product_name=\"Fixture Plug\"\r\n"
                          "        product_version=\"9.07\" state=\"0a ff 00\" preset_name=\"Bass\">\r\n"
                          "  <asset id=\"7\"/>\r\n"
                          "</Preset>\r\n";
    const auto file = p.saveCurrentPreset();
    ASSERT_EQ (file, userFolderOf (p).getChildFile ("User/Bass.fx"));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String (fixture));
}

TEST_F (PresetFormat, StateIsHexPairsAndMetaOrderIsKept)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* stateText;
    };
    // The lengths are given explicitly because the data may contain a zero byte, which would end a
    // C string early.
    const Case cases[] = {
        { "three bytes", juce::MemoryBlock ("\x0a\xff\x00", 3), "0a ff 00" },
        { "one byte", juce::MemoryBlock ("\x5c", 1), "5c" },
    };
    for (const auto& c : cases)
    {
        FixedStatePlugin p;
        p.bytes = c.bytes;
        p.metaTree.setProperty ("name", "Order", nullptr);
        p.metaTree.setProperty ("tags", "t", nullptr);
        p.metaTree.setProperty ("pack", "P", nullptr);
        // Differs from the written "state" only in case and is still left out, so the file has a
        // single state attribute.
        p.metaTree.setProperty ("State", "not copied", nullptr);
        // Set after "State", so its place right behind pack shows that the skipped key leaves the
        // order intact.
        p.metaTree.setProperty ("id", 42, nullptr);

        const auto xml = juce::parseXML (saved (p));
        ASSERT_NE (xml, nullptr) << c.what;
        juce::StringArray order;
        for (int i = 0; i < xml->getNumAttributes(); ++i)
            order.add (xml->getAttributeName (i));
        EXPECT_EQ (order.joinIntoString (","), "name,tags,pack,id,product_name,product_version,state,preset_name") << c.what;
        EXPECT_EQ (xml->getStringAttribute ("state"), c.stateText) << c.what;
        EXPECT_EQ (xml->getIntAttribute ("id"), 42) << c.what << ": a number comes back as text of the same number";
        // This test never adds an asset child, so saving has to create it, in the file and in
        // metaTree alike.
        EXPECT_EQ (xml->getNumChildElements(), 1) << c.what;
        EXPECT_TRUE (xml->getChildElement (0)->hasTagName ("asset")) << c.what;
        EXPECT_EQ (xml->getChildElement (0)->getNumAttributes(), 0) << c.what << ": an empty asset is written";
        EXPECT_TRUE (p.metaTree.getChildWithName ("asset").isValid()) << c.what;
        userFolderOf (p).deleteRecursively();
    }
}

// Each text is decoded directly, then its letter case or line breaks are applied to a real state
// that goes through the loader.
TEST_F (PresetFormat, StateInAnyCaseOrWithLineBreaksDecodesTheSame)
{
    const char* texts[] = { "0a ff 00", "0A FF 00", "0a\r\nff\n00", "0aff00" };
    for (auto* text : texts)
    {
        ProbePlugin source;
        // Stores 0.8 in the captured state, the value the second plugin must end up with.
        source.param (0).updateValue (0.8f, false, 0.0);
        juce::MemoryBlock chunk;
        source.getStateInformation (chunk);
        // A group size of 1 puts a space between bytes, as in "0a ff 00".
        auto hex = juce::String::toHexString (chunk.getData(), (int) chunk.getSize(), 1);
        juce::String shaped (text);
        // The reader's decoding of the table's shape of the three bytes...
        juce::MemoryBlock decoded;
        // Characters that are not hex digits are skipped, so spaces, line breaks or no separators
        // give the same three bytes.
        decoded.loadFromHexString (shaped);
        EXPECT_EQ (decoded, juce::MemoryBlock ("\x0a\xff\x00", 3)) << text;

        // ...and of a whole state written in upper case with line breaks, which the loader applies.
        if (shaped.containsChar ('F'))
            hex = hex.toUpperCase();
        // Each space becomes a line break, which puts every byte on a line of its own.
        if (shaped.containsChar ('\n'))
            hex = hex.replace (" ", "\r\n");
        // A separate plugin, so that 0.8 can only have come from the file.
        ProbePlugin target;
        const auto file = writePreset (userFolderOf (target).getChildFile ("User/Shape.fx"), "Shape", hex);
        target.loadPreset ("Shape", true);
        // The value is read only once the load has been applied; if that does not happen, the test
        // stops here.
        ASSERT_TRUE (state_testing::waitForApplied (target, 1)) << text;
        EXPECT_NEAR (target.param (0).getValue(), 0.8f, 1e-6f) << text;
        file.deleteFile();
    }
}
