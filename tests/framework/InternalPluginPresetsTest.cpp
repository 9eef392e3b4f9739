/*
 * Covers two preset features of the plugin base class through a minimal effect: the text that
 * names the preset and asset versions, and the list of preset packs. The version text is built
 * from the effect's metadata tree, which the test edits beforehand. Packs are read from folders on
 * disk, first from temporary ones passed in directly, then from the effect's own folder under the
 * shared preset directory.
 */
#include "framework/InternalPlugin.h"
#include "framework/globals.h"
#include <gtest/gtest.h>

namespace
{
class NamedEffect : public InternalPlugin
{
public:
    // Has to be called here and not left to the base: by the time the base's destructor runs, the
    // overrides below no longer exist for a background job to call.
    ~NamedEffect() override { stopBackgroundWork(); }
    NamedEffect() : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                                     .withOutput ("Out", juce::AudioChannelSet::stereo(), true)) {}
    const juce::String getName() const override { return "Packs Test Effect"; }
    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createNativeUI() override { return new juce::Component(); }
};

// ASSERT_TRUE returns only from this helper, so after a failure the calling test goes on with the
// folders made so far. createDirectory also makes missing parents, which lets callers pass a
// parent that does not exist yet.
void makeFolders (const juce::File& parent, const juce::StringArray& names)
{
    for (const auto& name : names)
        ASSERT_TRUE (parent.getChildFile (name).createDirectory().wasOk()) << name;
}
} // namespace

TEST (InternalPluginPresets, DebugTextNamesPresetAndAssetVersions)
{
    struct Case { const char* what; juce::var presetVersion; juce::var assetVersion; bool hasAsset; const char* expected; };
    const Case cases[] = {
        { "both known", "9.0.7", "9.0.6", true, "9.0.7 9.0.6" },
        { "numbers", 9.07, 8, true, "9.07 8" },
        { "asset without version", "9.0.7", {}, true, "9.0.7 0" },
        { "no asset child", "9.0.7", {}, false, "9.0.7 0" },
        { "nothing known", {}, {}, false, "0 0" },
    };

    for (const auto& c : cases)
    {
        NamedEffect effect;
        // A ValueTree is a handle to shared data, so the edits below reach the effect's metadata
        // without being set back.
        auto meta = effect.getCurrentMetadata();
        // A void version is left out altogether, so the case tests an absent property, which must
        // read as 0.
        if (! c.presetVersion.isVoid())
            meta.setProperty ("plugin_version", c.presetVersion, nullptr);
        if (c.hasAsset)
        {
            juce::ValueTree asset ("asset");
            if (! c.assetVersion.isVoid())
                asset.setProperty ("plugin_version", c.assetVersion, nullptr);
            meta.appendChild (asset, nullptr);
        }

        EXPECT_EQ (effect.getCurrentPresetDebug(), c.expected) << c.what;
        // With an asset appended above, a count of 1 also shows that fresh metadata has no asset
        // child of its own.
        EXPECT_EQ (effect.metaTree.getNumChildren(), 1) << c.what << ": one asset child, made when missing";
        EXPECT_TRUE (effect.metaTree.getChild (0).hasType ("asset"));
    }
}

TEST (InternalPluginPresets, PacksAreSubFoldersOfBothPresetFoldersListedOnceInNaturalOrder)
{
    // TemporaryFile merely picks unused paths here; makeFolders turns them into directories.
    const juce::TemporaryFile factoryTemp, userTemp;
    const auto factory = factoryTemp.getFile(), user = userTemp.getFile();

    makeFolders (factory, { "Pack 10", "Shared", "Drums", ".Hidden" });
    makeFolders (user, { "Pack 9", "Shared", "drums", "Bass.old", "Pack 2" });
    ASSERT_TRUE (user.getChildFile ("Loose Preset.fx").replaceWithText ("<x/>"));
    ASSERT_TRUE (user.getChildFile ("Pack 9").getChildFile ("Inner").createDirectory().wasOk());

    // Nine folders give eight names, since "Shared" is in both. "Bass.old" loses its extension,
    // while the leading dot of ".Hidden" does not count as one. The loose file, the nested "Inner"
    // and the missing folder add nothing.
    const auto packs = InternalPlugin::findPresetPacks ({ factory, user, factory.getChildFile ("missing") });
    const auto all = packs.joinIntoString (" | ");

    // Names that differ only in case are two packs; the sort cannot tell which comes first.
    juce::StringArray expected { ".Hidden", "Bass", "Drums", "drums", "Pack 2", "Pack 9", "Pack 10", "Shared" };
    EXPECT_EQ (packs.size(), expected.size()) << all;
    for (const auto& name : expected)
        EXPECT_TRUE (packs.contains (name)) << name << " in " << all;
    // Plain text order would put "Pack 10" before "Pack 2"; natural order compares the digits as
    // numbers.
    EXPECT_LT (packs.indexOf ("Pack 2"), packs.indexOf ("Pack 9")) << all;
    EXPECT_LT (packs.indexOf ("Pack 9"), packs.indexOf ("Pack 10")) << all;
    EXPECT_LT (packs.indexOf ("Pack 10"), packs.indexOf ("Shared")) << all;
    EXPECT_LT (packs.indexOf ("Bass"), packs.indexOf ("Pack 2")) << all;

    EXPECT_TRUE (InternalPlugin::findPresetPacks ({ factory.getChildFile ("a"), user.getChildFile ("b") }).isEmpty());
}

TEST (InternalPluginPresets, PluginLooksInItsOwnUserPresetFolder)
{
    NamedEffect effect;
    // Asked once before the folders exist and again afterwards, so the answer must come from the
    // disk each time and may not be remembered.
    EXPECT_TRUE (effect.getPresetPacks().isEmpty());

    makeFolders (presetDir.getChildFile (effect.getName()), { "Pack 10", "Pack 9" });
    makeFolders (presetDir.getChildFile ("Another Effect"), { "Not Mine" });
    EXPECT_EQ (effect.getPresetPacks(), juce::StringArray ({ "Pack 9", "Pack 10" }));
}
